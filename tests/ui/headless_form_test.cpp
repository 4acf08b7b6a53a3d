#include "ui/headless/headless_backend.h"

#include <gtest/gtest.h>

#include <vector>

namespace ui::headless {
namespace {

// Records what reaches the owner of a form and its image.
class Owner final : public FormEvents, public ImageEvents {
 public:
  void FormResize() override { image_widths_at_resize.push_back(image->Width()); }
  void FormTimer(uint32_t timer_id) override { timers.push_back(timer_id); }
  void ImageClick(int x, int y) override { clicks.push_back({x, y}); }
  void ImageMouseMove(int x, int y) override { moves.push_back({x, y}); }

  Image* image = nullptr;
  std::vector<int> image_widths_at_resize;
  std::vector<uint32_t> timers;
  std::vector<Extent> clicks;
  std::vector<Extent> moves;
};

class HeadlessFormTest : public ::testing::Test {
 protected:
  HeadlessFormTest() {
    FormOptions options;
    options.class_name = L"TTest";
    options.client_width = 325;
    options.client_height = 390;
    form.reset(static_cast<HeadlessForm*>(backend.CreateForm(options, owner).release()));
    image = form->CreateImage(owner);
    owner.image = image.get();
  }

  HeadlessBackend backend;
  Owner owner;
  std::unique_ptr<HeadlessForm> form;
  std::unique_ptr<Image> image;
};

TEST_F(HeadlessFormTest, AnAlignedImageFollowsTheClientAreaBeforeTheResizeEvent) {
  EXPECT_EQ(image->GetBounds(), (Bounds{0, 0, 325, 390}));
  form->SetBounds({0, 0, 640, 480});
  EXPECT_EQ(owner.image_widths_at_resize, std::vector<int>{640});
  EXPECT_EQ(image->GetBounds(), (Bounds{0, 0, 640, 480}));

  image->SetAlign(ImageAlign::kNone);
  image->SetBounds({100, 0, 400, 480});
  form->SetBounds({0, 0, 800, 600});
  EXPECT_EQ(image->GetBounds(), (Bounds{100, 0, 400, 480}));
  image->SetAlign(ImageAlign::kClient);
  EXPECT_EQ(image->GetBounds(), (Bounds{0, 0, 800, 600}));
}

TEST_F(HeadlessFormTest, TimersFireOnlyWhileSet) {
  form->SetTimer(1, 2000);
  EXPECT_EQ(form->TimerInterval(1), 2000u);
  EXPECT_TRUE(form->FireTimer(1));
  form->KillTimer(1);
  EXPECT_FALSE(form->FireTimer(1));
  EXPECT_FALSE(form->TimerInterval(1).has_value());
  EXPECT_EQ(owner.timers, std::vector<uint32_t>{1});
}

TEST_F(HeadlessFormTest, MouseInputReachesTheImageOwnerAndCursorsAreKept) {
  auto& headless_image = static_cast<HeadlessImage&>(*image);
  headless_image.MouseMove(5, 6);
  headless_image.Click(7, 8);
  EXPECT_EQ(owner.moves, (std::vector<Extent>{{5, 6}}));
  EXPECT_EQ(owner.clicks, (std::vector<Extent>{{7, 8}}));
  form->SetCursor(Cursor::kHandPoint);
  EXPECT_EQ(form->GetCursor(), Cursor::kHandPoint);
  EXPECT_EQ(image->GetCursor(), Cursor::kDefault);
}

}  // namespace
}  // namespace ui::headless
