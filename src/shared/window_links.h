#pragma once
// What the viewer reaches of the settings window, without the viewer's
// folder seeing the subtitles' forms: the settings window implements it and
// the plug-in hands it to the viewer at construction. (The settings window,
// created first, is given the viewer and the subtitle window themselves.)

namespace shared {

class PageHistory;

// A language chosen from any of the three language menus (the host's, the
// viewer's, the tray's).
class LanguageChoice {
 public:
  virtual void SelectLanguage(int entry) = 0;  // an index into kLanguages
  virtual void SelectAutomaticLanguage() = 0;  // each page in its own subset

 protected:
  ~LanguageChoice() = default;
};

// What the viewer reaches of the settings window.
class SettingsLink : public LanguageChoice {
 public:
  virtual PageHistory& RecentPages() = 0;  // ListView1
  // The viewer's "Select font": the viewer leaves the always-on-top state
  // while the dialog is open.
  virtual void ChooseTeletextFontOffTop() = 0;
  // The viewer's Timer3 tick: the subtitle page setting becomes the subtitle
  // window's active page, which is drawn.
  virtual void RefreshSubtitles() = 0;

 protected:
  ~SettingsLink() = default;
};

}  // namespace shared
