#pragma once
// The parts of an output that are made each on its own (a page from the
// store, which no longer changes once the stream is read), made on several
// cores and given in order: made one after the other, the export of a
// hundred pages took a tenth of an hour's dump and a third of a short
// capture's.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace ttxdump {

// part(0) .. part(count - 1), in that order. part must only read what it
// shares with the others. An exception from any part is thrown here, after
// the others have ended.
std::vector<std::string> MakeSideBySide(std::size_t count, const std::function<std::string(std::size_t)>& part);

}  // namespace ttxdump
