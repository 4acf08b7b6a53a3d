// The Win32 drawing layer and image control under a real Win32: pixels,
// fonts, paths and files of the DIB-section bitmaps, mouse, size and timers
// of the image, and no GDI objects left behind by redraws.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "encoder/enhancement.h"
#include "encoder/ttx_encoder.h"
#include "render/page_renderer.h"
#include "teletext/acquisition.h"
#include "ui/win32/dc_guards.h"
#include "ui/win32/text_conversion.h"
#include "ui/win32/win32_backend.h"
#include "ui/win32/win32_canvas.h"
#include "ui/win32/win32_form.h"
#include "ui/win32/win32_image.h"

namespace {

using ui::Rgb;

constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kBlue{0, 0, 255};
constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kCream{255, 251, 240};
constexpr Rgb kMaroon{128, 0, 0};

// Right and bottom are excluded, so {0, 0, 120, 60} covers x 0..119 and y 0..59, and an empty area
// gives false. The match is exact: a blended edge pixel of smoothed text does not count, so a
// caller looking for a colour needs at least one pixel of the pure colour.
bool Contains(const ui::Bitmap& bitmap, const ui::Rect& area, Rgb color) {
  for (int y = area.top; y < area.bottom; ++y) {
    for (int x = area.left; x < area.right; ++x) {
      if (bitmap.Pixel(x, y) == color) return true;
    }
  }
  return false;
}

TEST(Win32Bitmap, FillsAndResizesLikeTheHeadlessOne) {
  ui::win32::Win32Bitmap bitmap;
  bitmap.SetSize(10, 10);
  EXPECT_EQ(bitmap.Pixel(5, 5), kWhite);  // new pixels take the brush, white at first
  bitmap.Canvas().FillRect({0, 0, 10, 10}, kBlue);
  // Fills leave out the right and bottom edges: {2, 3, 4, 5} paints x 2..3 and y 3..4. So (3, 4)
  // turns red while its neighbours (4, 4) and (3, 5) keep the blue.
  bitmap.Canvas().FillRect({2, 3, 4, 5}, kRed);
  EXPECT_EQ(bitmap.Pixel(3, 4), kRed);
  EXPECT_EQ(bitmap.Pixel(4, 4), kBlue);
  EXPECT_EQ(bitmap.Pixel(3, 5), kBlue);
  // The brush changes before the size does, because new pixels take the brush of that moment.
  // Going from 10x10 to 12x4 keeps the top four rows, drops the rest and adds columns 10 and 11 in
  // black.
  bitmap.Canvas().SetBrush(kBlack);
  bitmap.SetSize(12, 4);
  EXPECT_EQ(bitmap.Pixel(3, 3), kRed);
  EXPECT_EQ(bitmap.Pixel(9, 0), kBlue);
  EXPECT_EQ(bitmap.Pixel(11, 0), kBlack);
  bitmap.SetSize(0, 0);
  EXPECT_EQ(bitmap.Width(), 0);
  bitmap.Canvas().FillRect({0, 0, 5, 5}, kRed);  // harmless without pixels
}

TEST(Win32Bitmap, OpaqueTextPaintsGlyphsOnItsPaper) {
  ui::win32::Win32Bitmap bitmap;
  bitmap.SetSize(100, 60);
  ui::Canvas& canvas = bitmap.Canvas();
  canvas.FillRect({0, 0, 100, 60}, kBlack);
  ui::Font font = render::DefaultTeletextFont();
  font.SetSize(20);
  font.color = kWhite;
  canvas.SetFont(font);
  const ui::Extent extent = canvas.TextExtent(u"W");
  // The cell below is built from these extents, so they must be plausible first; a zero extent
  // would give an empty area in which no colour could be found.
  ASSERT_GT(extent.width, 5);
  ASSERT_GT(extent.height, 15);
  canvas.TextOutput(10, 5, u"W", kBlue);
  // The paper must fill the measured box and stop there: the pixel left of it, (9, 5), and the one
  // just under it, (10, 5 + height), have to stay black.
  const ui::Rect cell{10, 5, 10 + extent.width, 5 + extent.height};
  EXPECT_TRUE(Contains(bitmap, cell, kWhite));
  EXPECT_TRUE(Contains(bitmap, cell, kBlue));
  EXPECT_EQ(bitmap.Pixel(9, 5), kBlack);
  EXPECT_EQ(bitmap.Pixel(10, 5 + extent.height), kBlack);

  font.SetSize(10);
  canvas.SetFont(font);
  EXPECT_LT(canvas.TextExtent(u"Wj").height, extent.height);
}

// Double height and double width: the same face at twice the height with
// its own character width, or twice the width; the glyph's ink spans it.
TEST(Win32Bitmap, AWidthStretchesTheGlyphs) {
  ui::win32::Win32Bitmap bitmap;
  bitmap.SetSize(200, 120);
  ui::Canvas& canvas = bitmap.Canvas();
  ui::Font font = render::DefaultTeletextFont();
  font.SetSize(20);
  font.color = kWhite;
  canvas.SetFont(font);
  // The natural width at 20 points is the unit for the cases below. Passing it unchanged at 40
  // points is what doubles the height without doubling the width.
  const int width = canvas.AverageCharWidth();
  const ui::Extent normal = canvas.TextExtent(u"I");
  ASSERT_GT(width, 5);
  struct Case {
    int points, width;
    double height_ratio, width_ratio;
  };
  // Ratios are taken against the plain 20 point glyph, with two pixels of tolerance for rounding
  // in the font mapper. The requested average width has no tolerance: the canvas must report
  // exactly the number it was given.
  for (const Case& c : {Case{40, width, 2.0, 1.0}, Case{20, 2 * width, 1.0, 2.0}, Case{40, 2 * width, 2.0, 2.0}}) {
    ui::Font stretched = font;
    stretched.SetSize(c.points);
    stretched.width = c.width;
    canvas.SetFont(stretched);
    const ui::Extent extent = canvas.TextExtent(u"I");
    EXPECT_NEAR(extent.height, normal.height * c.height_ratio, 2) << c.points << " " << c.width;
    EXPECT_NEAR(extent.width, normal.width * c.width_ratio, 2) << c.points << " " << c.width;
    EXPECT_EQ(canvas.AverageCharWidth(), c.width);
    // Wipes the glyph of the case before; its white ink would otherwise satisfy the checks for
    // this one.
    canvas.FillRect({0, 0, 200, 120}, kBlack);
    canvas.TextOutput(0, 0, u"I", kBlue);
    // Ink in the lower half of a tall glyph, and in the right half of a wide one.
    EXPECT_TRUE(Contains(bitmap, {0, extent.height / 2, extent.width, extent.height}, kWhite));
    EXPECT_TRUE(Contains(bitmap, {0, 0, extent.width, extent.height / 2}, kWhite));
  }
}

// Polygons give the pixels of the headless canvas, the clip included.
TEST(Win32Bitmap, PolygonsFillThePixelsEveryCanvasFills) {
  ui::win32::Win32Bitmap gdi;
  gdi.SetSize(40, 40);
  gdi.Canvas().FillRect({0, 0, 40, 40}, kBlack);
  const ui::Point triangle[] = {{3, 2}, {37, 11}, {9, 36}};
  gdi.Canvas().FillPolygon(triangle, kRed);
  // Set after the triangle, so it cuts the square alone: rows 10..19 of the square are dropped and
  // rows 20..29 are painted.
  gdi.Canvas().SetClipRect({0, 20, 40, 40});
  const ui::Point square[] = {{20, 10}, {30, 10}, {30, 30}, {20, 30}};
  gdi.Canvas().FillPolygon(square, kBlue);
  gdi.Canvas().ClearClipRect();
  int red = 0;
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 40; ++x) {
      red += gdi.Pixel(x, y) == kRed ? 1 : 0;
      // Each pixel whose centre is inside the triangle, by the edge equations.
      const auto side = [&](ui::Point a, ui::Point b) {
        // Cross product of the edge a-b with the vector from a to the pixel's centre, positive on
        // the inner side. Doubling the coordinates keeps the centre (x + 0.5, y + 0.5) in whole
        // numbers. For pixel (10, 10) and the first edge: 34 * (21 - 4) - 9 * (21 - 6) = 443, and
        // the other two edges give 1353 and 408, so it is inside.
        return (b.x - a.x) * (2 * y + 1 - 2 * a.y) - (b.y - a.y) * (2 * x + 1 - 2 * a.x);
      };
      const bool inside = side(triangle[0], triangle[1]) > 0 && side(triangle[1], triangle[2]) > 0 &&
                          side(triangle[2], triangle[0]) > 0;  // clockwise on the screen
      // A centre exactly on an edge line belongs to whichever side the fill rule picks, so it is
      // left out of the comparison. The test uses the endless line, so a few pixels beyond the
      // triangle's corners are left out too.
      const bool on_edge = side(triangle[0], triangle[1]) == 0 || side(triangle[1], triangle[2]) == 0 ||
                           side(triangle[2], triangle[0]) == 0;  // either way
      // Leaves out just the part of the square that the clip let through. Its clipped rows 10..19
      // stay in the comparison, so the triangle's red must have survived there.
      const bool skip = (x >= 20 && x < 30 && y >= 20 && y < 30) || on_edge;
      if (!skip) {
        EXPECT_EQ(gdi.Pixel(x, y) == kRed, inside) << x << "," << y;
      }
    }
  }
  // The triangle's area is 551 pixels and the blue covers at most 100 of them, so more than 300
  // must remain red.
  EXPECT_GT(red, 300);
  EXPECT_EQ(gdi.Pixel(25, 25), kBlue);
  EXPECT_NE(gdi.Pixel(25, 15), kBlue);  // clipped away
}

// Opaque spaces are drawn as their box: the pixels must be what GDI paints.
TEST(Win32Bitmap, AnOpaqueSpaceCoversExactlyWhatGdiWouldPaint) {
  struct Case {
    const wchar_t* name;
    int points;
    bool bold;
    uint8_t charset;
  };
  // The cases vary face, size, weight and character set, since each can change the font that GDI
  // picks and with it the width of a space and the height of the box.
  for (const Case& c : {Case{L"Courier New", 12, true, ui::kTurkishCharset},
                        Case{L"Courier New", 33, false, ui::kRussianCharset},
                        Case{L"Arial", 9, false, ui::kDefaultCharset}}) {
    // One bitmap gets the spaces through the canvas, the other straight from GDI calls on its DC;
    // both start black, so a pixel outside either box compares as well.
    ui::win32::Win32Bitmap drawn;
    ui::win32::Win32Bitmap reference;
    for (ui::win32::Win32Bitmap* bitmap : {&drawn, &reference}) {
      bitmap->SetSize(120, 80);
      bitmap->Canvas().FillRect({0, 0, 120, 80}, kBlack);
    }
    ui::Font font;
    font.name = c.name;
    font.SetSize(c.points);
    font.style.bold = c.bold;
    font.charset = c.charset;
    drawn.Canvas().SetFont(font);
    drawn.Canvas().TextOutput(7, 5, u"  ", kBlue);

    LOGFONTW description{};
    // A negative lfHeight asks for the character height without internal leading, which is what a
    // point size means. At 96 dpi, 12 points give -16 and 33 points give -44. The DC's own dpi is
    // used, so the result follows the screen's scaling.
    description.lfHeight = -MulDiv(c.points, GetDeviceCaps(reference.Dc(), LOGPIXELSY), 72);
    description.lfWeight = c.bold ? FW_BOLD : FW_NORMAL;
    description.lfCharSet = c.charset;
    wcscpy(description.lfFaceName, c.name);
    const ui::win32::UniqueFont gdi_font(CreateFontIndirectW(&description));
    {
      // The guard lives in its own block, which ends before gdi_font goes: GDI does not allow a
      // font to be deleted while it is selected into a DC.
      const ui::win32::SelectedObject selected(reference.Dc(), gdi_font.get());
      // Spaces have no ink, so the opaque background is the whole picture here; with a transparent
      // background the reference would stay black.
      SetBkMode(reference.Dc(), OPAQUE);
      SetBkColor(reference.Dc(), RGB(0, 0, 255));
      ExtTextOutW(reference.Dc(), 7, 5, 0, nullptr, L"  ", 2, nullptr);
    }

    // Shows that the reference itself was painted. Without this, two untouched black bitmaps would
    // agree.
    ASSERT_EQ(reference.Pixel(7, 5), kBlue) << c.points;
    for (int y = 0; y < 80; ++y) {
      for (int x = 0; x < 120; ++x) {
        ASSERT_EQ(drawn.Pixel(x, y), reference.Pixel(x, y)) << c.points << " at " << x << "," << y;
      }
    }
  }
}

TEST(Win32Bitmap, OutlinedTextIsFilledWithTheBrushAndEdgedWithThePen) {
  ui::win32::Win32Bitmap bitmap;
  bitmap.SetSize(120, 60);
  ui::Canvas& canvas = bitmap.Canvas();
  canvas.FillRect({0, 0, 120, 60}, kBlack);
  ui::Font font;
  font.name = L"Arial";
  font.SetHeight(40);
  font.style.bold = true;
  canvas.SetFont(font);
  canvas.SetBrush(kCream);
  canvas.SetPen(kMaroon, 1);
  // While a path is recorded, opaque text would add its character boxes to the outline. With a
  // transparent background the path holds the glyph shapes alone.
  canvas.SetBackgroundMode(ui::BackgroundMode::kTransparent);
  canvas.BeginPath();
  canvas.TextOutput(2, 2, u"HM");
  canvas.EndPath();
  // Fills the closed path with the cream brush and draws its edge with the maroon pen. The far
  // corner, checked last, shows that the fill stayed inside the letters.
  canvas.StrokeAndFillPath();
  EXPECT_TRUE(Contains(bitmap, {0, 0, 120, 60}, kCream));
  EXPECT_TRUE(Contains(bitmap, {0, 0, 120, 60}, kMaroon));
  EXPECT_EQ(bitmap.Pixel(119, 59), kBlack);
}

// The text export's lines are one byte a cell in a single-byte code page,
// a sextant mosaic (a surrogate pair) included.
TEST(Win32TextConversion, ASurrogatePairIsOneCharacterInTheAnsiCodePage) {
  // Five UTF-16 units but four characters, since U+1FB00 takes two units. A conversion that went
  // unit by unit would give one byte too many in a single-byte code page.
  const std::string ansi = ui::win32::WideToAnsi(L"a\U0001FB00b\u00E9");
  // The expected bytes depend on the machine's code page. UTF-8 keeps everything, with four bytes
  // for the mosaic and two for the accented letter; 1252 has no mosaic and puts one question mark
  // in its place. For other code pages just the length is checked.
  if (GetACP() == CP_UTF8) {
    // The literal is split because a hex escape takes every hex digit after it: the b would
    // otherwise be read as part of \x80.
    EXPECT_EQ(ansi, "a\xF0\x9F\xAC\x80" "b\xC3\xA9");
  } else if (GetACP() == 1252) {
    EXPECT_EQ(ansi, "a?b\xE9");
  } else {
    EXPECT_EQ(ansi.size(), 4u);
  }
}

TEST(Win32Bitmap, SavesAThirtyTwoBitBmp) {
  ui::win32::Win32Bitmap bitmap;
  bitmap.SetSize(325, 390);
  bitmap.Canvas().FillRect({0, 0, 325, 390}, kRed);
  const auto path = std::filesystem::temp_directory_path() / "orvane_gdi_test.bmp";
  ASSERT_TRUE(bitmap.SaveAsBmp(path));
  std::ifstream file(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // Windows refuses to remove a file that this stream still holds open, so it is closed first.
  file.close();
  std::filesystem::remove(path);
  // 14 bytes of file header and 40 of info header, then four bytes a pixel: 54 + 507000 = 507054.
  // At 32 bits a row always ends on a four-byte boundary, so there is no padding to add.
  ASSERT_EQ(bytes.size(), 54u + 325 * 390 * 4);
  // Byte 28 is the low byte of the header's bits-per-pixel field.
  EXPECT_EQ(bytes[28], 32);
  // A pixel is stored as blue, green, red and a spare byte, so red is at offset 2. The cast
  // matters where char is signed, as 255 would read as -1.
  EXPECT_EQ(static_cast<uint8_t>(bytes[54 + 2]), 255);  // red of the first pixel
}

// Keeps what the form and its image report, in order of arrival, for the tests to compare. Both
// are given a reference to the same object, so it has to outlive them.
class Recorder final : public ui::FormEvents, public ui::ImageEvents {
 public:
  void FormResize() override { ++resizes; }
  void FormTimer(uint32_t timer_id) override { timers.push_back(timer_id); }
  void ImageClick(int x, int y) override { clicks.push_back({x, y}); }
  void ImageDblClick(int x, int y) override { double_clicks.push_back({x, y}); }
  void ImageMouseMove(int x, int y) override { moves.push_back({x, y}); }

  int resizes = 0;
  std::vector<uint32_t> timers;
  std::vector<ui::Extent> clicks, double_clicks, moves;  // x, y
};

class Win32ImageTest : public ::testing::Test {
 protected:
  Win32ImageTest() {
    ui::FormOptions options;
    options.class_name = L"OrvaneImageTest";
    options.client_width = 200;
    options.client_height = 100;
    options.color = kBlack;
    form = backend.CreateForm(options, recorder);
    image = form->CreateImage(recorder);
    // The tests send messages to the image's own window, which they find by its class name under
    // the form. If there is none this stays null, which is why tests using it assert on it first.
    child = FindWindowExW(static_cast<ui::win32::Win32Form&>(*form).Handle(), nullptr,
                          ui::win32::kImageClassName, nullptr);
  }
  // The image goes before the form that made it. A test may have reset either one already;
  // resetting an empty pointer does nothing.
  ~Win32ImageTest() override {
    image.reset();
    form.reset();
  }

  // Declared ahead of form and image so that the backend and the recorder are destroyed after
  // them.
  ui::win32::Win32Backend backend{GetModuleHandleW(nullptr)};
  Recorder recorder;
  std::unique_ptr<ui::Form> form;
  std::unique_ptr<ui::Image> image;
  HWND child = nullptr;
};

TEST_F(Win32ImageTest, PassesTheMouseOnRelativeToItself) {
  ASSERT_NE(child, nullptr);
  // SendMessageW to a window of the same thread calls its procedure directly, so the recorder is
  // filled on return and no message loop is needed.
  SendMessageW(child, WM_MOUSEMOVE, 0, MAKELPARAM(5, 6));
  SendMessageW(child, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(7, 8));
  SendMessageW(child, WM_LBUTTONUP, 0, MAKELPARAM(7, 8));
  // The second press of a double click arrives as this message instead of a button-down. The
  // release after it must not count as another click, so (9, 10) is expected in double_clicks and
  // not in clicks.
  SendMessageW(child, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(9, 10));
  SendMessageW(child, WM_LBUTTONUP, 0, MAKELPARAM(9, 10));
  SendMessageW(child, WM_LBUTTONUP, 0, MAKELPARAM(11, 12));  // no press before it
  EXPECT_EQ(recorder.moves, (std::vector<ui::Extent>{{5, 6}}));
  EXPECT_EQ(recorder.clicks, (std::vector<ui::Extent>{{7, 8}}));
  EXPECT_EQ(recorder.double_clicks, (std::vector<ui::Extent>{{9, 10}}));
}

TEST_F(Win32ImageTest, FollowsTheClientAreaUnlessPlacedFreely) {
  EXPECT_EQ(image->GetBounds(), (ui::Bounds{0, 0, 200, 100}));
  const ui::Bounds outer = form->GetBounds();
  // The form's bounds include its frame, whose size stays the same, so 100 and 50 more outside
  // give 100 and 50 more inside: 200x100 becomes 300x150.
  form->SetBounds({outer.left, outer.top, outer.width + 100, outer.height + 50});
  EXPECT_EQ(image->GetBounds(), (ui::Bounds{0, 0, 300, 150}));
  EXPECT_GT(recorder.resizes, 0);
  image->SetAlign(ui::ImageAlign::kNone);
  image->SetBounds({50, 0, 200, 150});
  RECT placed{};
  // This answers in screen coordinates, so the width is compared and not the position.
  GetWindowRect(child, &placed);
  EXPECT_EQ(placed.right - placed.left, 200);
  // Back to the first size: the freely placed image must keep its bounds although the client area
  // is now smaller than it.
  form->SetBounds(outer);
  EXPECT_EQ(image->GetBounds(), (ui::Bounds{50, 0, 200, 150}));
}

TEST_F(Win32ImageTest, ShowsThePictureAtItsNaturalSizeOnTheFormColour) {
  // Smaller than the 200x100 image window on purpose: (10, 10) falls on the picture and (100, 10)
  // beside it, where the form's black must show.
  image->Picture().SetSize(50, 40);
  image->Picture().Canvas().FillRect({0, 0, 50, 40}, kRed);
  form->Show();
  image->Invalidate();
  // Paints now. No message loop runs here, so a pending WM_PAINT would not arrive before the
  // pixels are read.
  UpdateWindow(child);
  COLORREF inside = 0, beside = 0;
  {
    const ui::win32::WindowDc dc(child);
    inside = GetPixel(dc.get(), 10, 10);
    beside = GetPixel(dc.get(), 100, 10);
  }
  form->Hide();
  EXPECT_EQ(inside, RGB(255, 0, 0));
  EXPECT_EQ(beside, RGB(0, 0, 0));
}

// Each window goes with its owner, and a form that goes before its image
// takes the image's window along, which the image then leaves alone.
TEST_F(Win32ImageTest, TheWindowsGoWithTheirOwnersInEitherOrder) {
  // The handle is taken while the form exists; after the reset there is nothing left to ask for
  // it.
  const HWND form_window = static_cast<ui::win32::Win32Form&>(*form).Handle();
  ASSERT_NE(child, nullptr);
  image.reset();
  EXPECT_FALSE(IsWindow(child));
  form.reset();
  EXPECT_FALSE(IsWindow(form_window));

  ui::FormOptions options;
  options.class_name = L"OrvaneImageTest";
  form = backend.CreateForm(options, recorder);
  image = form->CreateImage(recorder);
  const HWND second_form = static_cast<ui::win32::Win32Form&>(*form).Handle();
  const HWND second_child = FindWindowExW(second_form, nullptr, ui::win32::kImageClassName, nullptr);
  ASSERT_NE(second_child, nullptr);
  // Destroying a window makes Windows destroy its children too, so the image object now holds the
  // handle of a dead window. The last reset checks that its destructor copes with that.
  form.reset();
  EXPECT_FALSE(IsWindow(second_form));
  EXPECT_FALSE(IsWindow(second_child));
  image.reset();
}

TEST_F(Win32ImageTest, MessageTimersReachTheOwner) {
  form->SetTimer(7, 10);
  const DWORD give_up = GetTickCount() + 5000;
  MSG message;
  // WM_TIMER is generated when the thread looks for messages, so the queue has to be polled. The
  // five second limit keeps a timer that does not fire from hanging the run.
  while (recorder.timers.empty() && GetTickCount() < give_up) {
    if (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      DispatchMessageW(&message);
    } else {
      Sleep(1);
    }
  }
  // Stopped before the assertion, which leaves the test on failure.
  form->KillTimer(7);
  ASSERT_FALSE(recorder.timers.empty());
  EXPECT_EQ(recorder.timers[0], 7u);
}

// GDI objects the process holds. Windows counts them; Wine's GetGuiResources
// answers 0, so there the count is read off the handle table instead: new
// objects fill freed slots first, so the highest slot a batch of new objects
// gets rises by one for every object still alive.
unsigned GdiObjects() {
  const DWORD counted = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
  if (counted != 0) return counted;
  std::vector<HBRUSH> probes;
  unsigned highest = 0;
  // The probes must all be alive together, so that each takes a slot of its own; deleting inside
  // the loop would hand out the same slot again. The low word of a GDI handle is its table index.
  // The result is then a slot number, not a count, so compare two results and do not read one
  // alone. It holds while fewer than 2000 lower slots are free.
  for (int i = 0; i < 2000; ++i) {
    probes.push_back(CreateSolidBrush(RGB(i & 0xFF, 0, 0)));
    highest = std::max<unsigned>(highest, LOWORD(reinterpret_cast<uintptr_t>(probes.back())));
  }
  for (HBRUSH probe : probes) DeleteObject(probe);
  return highest;
}

// Overrides nothing: the base classes' own handlers take the events, so nothing in the fixture
// reacts to a resize or the mouse.
class NoEvents final : public ui::FormEvents, public ui::ImageEvents {};

class GdiRedrawTest : public ::testing::Test {
 protected:
  GdiRedrawTest() {
    ui::FormOptions options;
    options.class_name = L"OrvaneGdiTest";
    options.client_width = 325;
    options.client_height = 390;
    options.color = kBlack;
    form = backend.CreateForm(options, events);
    image = form->CreateImage(events);
    // The PID and storing are set before FeedBusyPage, because the page is sent just once.
    acquisition.SetActiveTeletextPid(0x100);
    acquisition.EnableStoring();
    FeedBusyPage();
    render::BuildCharTables(tables, "FRA");
  }

  // Text in all colours, boxes, double height, mosaics and G2 characters.
  void FeedBusyPage() {
    std::vector<ttxenc::DataUnit> units;
    ttxenc::PageHeader header;
    header.page = 0x00;
    header.text = "ORVANE  Mon 21 Dec  12:34:56";
    units.push_back(ttxenc::EncodeHeader(header));
    for (int row = 1; row <= 24; ++row) {
      std::string text;
      // Every third row starts with yellow mosaics, new background, cyan mosaics: cyan shapes on a
      // yellow ground. These three codes and the 37 characters after them make 40 cells.
      if (row % 3 == 0) {
        text = "\x13\x1D\x16";
        // Even columns get codes 0x20..0x3F and odd ones 0x60..0x7F, the two ranges that are
        // mosaics; 0x40..0x5F would show capitals. In row 3, c = 0 gives 0x35 and c = 1 gives
        // 0x76.
        for (int c = 0; c < 37; ++c) text += static_cast<char>(0x20 + (row * 7 + c) % 0x20 + (c % 2 ? 0x40 : 0));
      } else {
        // The first code sets the text colour, row 4 then starts double height and the other rows
        // start a box.
        text = std::string(1, static_cast<char>(row % 8)) + (row == 4 ? "\x0D" : "\x0B") +
               (row % 2 ? "Page d'accueil {|}~ 0123456789" : "     Sommaire      ...  101");
      }
      units.push_back(ttxenc::EncodeRow(1, row, text.substr(0, 40)));
    }
    std::vector<uint8_t> bytes;
    // Four units of 46 bytes fill a block of 184. The header and 24 rows are 25 units, hence seven
    // blocks, the last with one unit and 138 bytes left at 0xFF as stuffing.
    for (size_t i = 0; i < units.size(); i += 4) {
      uint8_t block[184];
      std::fill(std::begin(block), std::end(block), uint8_t{0xFF});
      for (size_t j = 0; j < 4 && i + j < units.size(); ++j) {
        std::copy(units[i + j].begin(), units[i + j].end(), block + 46 * j);
      }
      bytes.insert(bytes.end(), std::begin(block), std::end(block));
    }
    acquisition.OnFilterData(bytes.data(), static_cast<int32_t>(bytes.size()));
  }

  // The pixel comparison below passes the same arguments to its second renderer; change both
  // together or the pictures will differ in size.
  void Redraw() { renderer.RenderPage(*image, 100, 0, "", {340, 430, {1280, 1024}}); }

  ui::win32::Win32Backend backend{GetModuleHandleW(nullptr)};
  NoEvents events;
  std::unique_ptr<ui::Form> form;
  std::unique_ptr<ui::Image> image;
  teletext::Acquisition acquisition;
  render::CharTables tables;
  ui::Font font = render::DefaultTeletextFont();
  // Declared last, after what it is built from. It has to see later changes to tables and font:
  // the constructor fills the tables after this line has run, and a test changes both between
  // redraws.
  render::PageRenderer renderer{acquisition, tables, font};
};

TEST_F(GdiRedrawTest, TheCountSeesALeak) {
  const unsigned before = GdiObjects();
  std::vector<HBRUSH> leaked;
  for (int i = 0; i < 100; ++i) leaked.push_back(CreateSolidBrush(RGB(0, i, 0)));
  // Proves that the measure works on this system, in either way of counting; with a count that
  // stood still, the redraw test would pass whatever was left behind.
  EXPECT_GE(GdiObjects(), before + 100);
  for (HBRUSH brush : leaked) DeleteObject(brush);
}

TEST_F(GdiRedrawTest, TenThousandRedrawsLeaveNoGdiObjectsBehind) {
  const ui::Bounds sizes[] = {{0, 0, 340, 430}, {0, 0, 700, 800}, {0, 0, 260, 300}};
  // Once at every size first: the font cache fills up.
  for (const ui::Bounds& size : sizes) {
    form->SetBounds(size);
    Redraw();
  }
  const unsigned before = GdiObjects();
  for (int i = 0; i < 10'000; ++i) {
    // Ten changes of size, at i = 0, 1000 and so on to 9000, cycling through the three sizes. The
    // warm-up ended on the third, so the first change is a real one.
    if (i % 1000 == 0) form->SetBounds(sizes[(i / 1000) % 3]);
    Redraw();
  }
  const unsigned after = GdiObjects();
  // The margin of 8 is below the ten size changes, so even one object left by each of those would
  // fail, as would one left by each redraw.
  EXPECT_LE(after, before + 8) << "before " << before << ", after " << after;
  const auto* gdi = static_cast<ui::win32::Win32Bitmap*>(&image->Picture());
  EXPECT_GT(gdi->Width(), 0);
  // The page really was drawn: white text on the first rows.
  EXPECT_TRUE(Contains(image->Picture(), {0, 0, image->Picture().Width(), image->Picture().Height() / 4}, kWhite));
}

// Drawing only the rows that changed gives, pixel for pixel, what drawing
// the whole page gives: two renderers take the same steps, one of them
// drawing every row every time.
TEST_F(GdiRedrawTest, DrawingWhatChangedGivesTheWholeRedrawsPixels) {
  std::unique_ptr<ui::Image> whole_image = form->CreateImage(events);
  render::PageRenderer whole{acquisition, tables, font};
  auto store = [this](std::vector<ttxenc::DataUnit> units) {
    std::vector<uint8_t> bytes;
    for (const ttxenc::DataUnit& unit : units) {
      // One unit to a block, with the other 138 bytes as stuffing, unlike the four to a block in
      // FeedBusyPage.
      uint8_t block[184];
      std::fill(std::begin(block), std::end(block), uint8_t{0xFF});
      std::copy(unit.begin(), unit.end(), block);
      bytes.insert(bytes.end(), std::begin(block), std::end(block));
    }
    acquisition.OnFilterData(bytes.data(), static_cast<int32_t>(bytes.size()));
  };
  auto header = [](const char* clock) {
    return ttxenc::EncodeHeader({1, 0x00, 0, 0, std::string("ORVANE  Mon 21 Dec  ") + clock});
  };
  auto g2 = [&](int row, int column, uint8_t code) {
    const std::array<ttxenc::G2Character, 1> characters{{{row, column, code}}};
    // The enhancement packets belong to the page whose header came last, so a header leads them.
    // Its clock is 12:34:56 again, so after the clock step the header row changes along with the
    // target row.
    std::vector<ttxenc::DataUnit> units{header("12:34:56")};
    for (const auto& [designation, triplets] : ttxenc::G2Enhancement(characters)) {
      units.push_back(ttxenc::EncodeX26(1, designation, triplets));
    }
    store(units);
  };
  struct Step {
    const char* what;
    std::function<void()> act;
    bool some_rows;  // fewer than all rows drawn
  };
  // The steps build on each other, so their order matters: revealing needs the concealed row
  // stored just before, and the return to normal height needs the tall row 7. Rows sent without a
  // header go to page 100, the page of the last header. The first step does nothing because the
  // fixture has fed the page, and a new renderer must draw every row.
  const Step steps[] = {
      {"the busy page", [] {}, false},
      {"the clock", [&] { store({header("12:34:57")}); }, true},
      {"a boxed row", [&] { store({ttxenc::EncodeRow(1, 5, "\x0b\x0b" "Boxed \x0a text" "\x0b" "again")}); }, true},
      {"a row turns double height", [&] { store({ttxenc::EncodeRow(1, 7, "\x0d" "\x03" "TALL TEXT ON 7")}); }, true},
      {"under the double height row", [&] { store({ttxenc::EncodeRow(1, 8, "\x01" "hidden below")}); }, true},
      {"back to normal height", [&] { store({ttxenc::EncodeRow(1, 7, "\x02" "NORMAL AGAIN")}); }, true},
      {"mosaics change", [&] { store({ttxenc::EncodeRow(1, 9, "\x12\x1a" "\x7f\x35\x6a\x1e\x19\x7f\x23" "\x17\x2c")}); }, true},
      {"flash carries into the next rows",
       [&] { store({ttxenc::EncodeRow(1, 10, "\x05\x08" "FLASH")}); }, true},
      {"a G2 character", [&] { g2(11, 4, 0x42); }, true},
      {"concealed text", [&] { store({ttxenc::EncodeRow(1, 13, "\x03" "Quiz\x18" "answer")}); }, true},
      {"revealed", [&] { renderer.SetShowState({true, false}); whole.SetShowState({true, false}); }, true},
      {"flashing text off", [&] { renderer.SetShowState({true, true}); whole.SetShowState({true, true}); }, true},
      {"double size", [&] { store({ttxenc::EncodeRow(1, 14, "\x0f" "BIG\x0e" "wide" "\x0d" "tall")}); }, true},
      {"a row right of the last cell", [&] { store({ttxenc::EncodeRow(1, 12, std::string(39, 'W') + "@")}); }, true},
      {"another font", [&] { font.name = L"Liberation Sans"; }, false},
      {"another language", [&] { render::BuildCharTables(tables, "DEU"); }, false},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    // Changes the shared store, tables or font once, for both renderers; show state is kept in
    // each renderer, so those steps set it twice.
    step.act();
    Redraw();
    // Has to be called again in each step, or this renderer too would be free to draw just the
    // changed rows and the comparison would prove nothing.
    whole.RedrawWhole();
    whole.RenderPage(*whole_image, 100, 0, "", {340, 430, {1280, 1024}});
    int rows_drawn = 0;
    for (bool drawn : renderer.RowsDrawn()) rows_drawn += drawn ? 1 : 0;
    // Compares two truth values, so it fails both ways: when a small change redraws everything,
    // and when a new font or language leaves a row undrawn.
    EXPECT_EQ(rows_drawn < render::kVisibleRows, step.some_rows) << rows_drawn << " rows drawn";

    const ui::Bitmap& part = image->Picture();
    const ui::Bitmap& all = whole_image->Picture();
    // Equal sizes are required before the loop, which uses one picture's size to read both.
    ASSERT_EQ(part.Width(), all.Width());
    ASSERT_EQ(part.Height(), all.Height());
    int differing = 0;
    int first_x = -1, first_y = -1;
    for (int y = 0; y < all.Height(); ++y) {
      for (int x = 0; x < all.Width(); ++x) {
        if (part.Pixel(x, y) == all.Pixel(x, y)) continue;
        // Tests the count before raising it, so the position of the first difference is kept,
        // scanning from the top left, while the count goes on.
        if (differing++ == 0) {
          first_x = x;
          first_y = y;
        }
      }
    }
    EXPECT_EQ(differing, 0) << "first at " << first_x << ", " << first_y;
  }
}

}  // namespace
