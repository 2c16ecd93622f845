// A picture container's pictures drawn by the parts that pick pictures by name: the button face and the
// caption renderer, both given a real container of PNG pictures.

#include <gtest/gtest.h>

#include <sstream>
#include <tuple>
#include <type_traits>
#include <vector>

#include "graphics/controls/gdip_button.h"
#include "graphics/controls/ui/gdip_button_paint.h"
#include "graphics/json/vg_persistence.h"
#include "graphics/markup/ui/gdip_html.h"
#include "graphics/pictures/ui/gdip_picture.h"
#include "graphics/pictures/ui/html_picture.h"
#include "graphics/pictures/ui/tests/picture_ui_fixture.h"

namespace tidewell {
namespace container_picture_test {
namespace {

using namespace static_gdiplus;
using tidewell::test::SolidPng;

class ContainerPicture : public tidewell::test::PictureUiTest {
 protected:
  ContainerPicture() {
    box_ = std::make_unique<TGDIPPictureContainer>();  // its item class is registered by now
    Add("Logo", SolidPng(12, 10, QColor(0, 0, 255)));
    Add("Mark", SolidPng(8, 8, QColor(255, 0, 0)));
  }
  ~ContainerPicture() override { box_.reset(); }
  void Add(const std::string& name, const std::string& bytes) {
    auto* item = box_->Items()->Add();
    item->SetName(name);
    std::istringstream in(bytes);
    item->Picture()->LoadFromStream(in);
  }
  std::unique_ptr<TGDIPPictureContainer> box_;
};

// The root object whose published methods the containers' events are bound to by name.
class ContainerRoot : public TComponent {
  TW_VG_CLASS()
 public:
  int Changes = 0;
  void BoxChanged(TObject*) { ++Changes; }
};

// Binds the process-wide root object for one test.
struct ScopedRootObject {
  explicit ScopedRootObject(TObject* ARoot) : Saved(TVgPersistence::RootObject()) {
    TVgPersistence::SetRootObject(ARoot);
  }
  ~ScopedRootObject() { TVgPersistence::SetRootObject(Saved); }
  TObject* Saved;
};

// Both containers' JSON holds their named pictures: read into a new container, each picture is found by name
// with its size. The markup's container keeps its change event, bound by name to the root's method.
TEST_F(ContainerPicture, PicturesGoThroughJSONAndBack) {
  using Sizes = std::vector<std::tuple<const char*, int, int>>;
  // A container of the same class read from the JSON of `box`, which holds pictures of these names and sizes.
  auto expectBack = [](auto& box, const Sizes& pictures) {
    const std::string json = box.ToJSON();
    std::remove_reference_t<decltype(box)> back;
    back.FromJSON(json);
    EXPECT_EQ(back.Items()->Count(), static_cast<int>(pictures.size())) << json;
    for (const auto& [name, w, h] : pictures) {
      SCOPED_TRACE(name);
      const auto* p = back.FindPicture(name);
      ASSERT_NE(p, nullptr) << json;
      EXPECT_EQ(p->Width(), w);
      EXPECT_EQ(p->Height(), h);
    }
    if constexpr (requires { back.Changed(); }) back.Changed();  // the markup's container tells of a change
  };
  expectBack(*box_, Sizes{{"logo", 12, 10}, {"MARK", 8, 8}});

  RegisterVgClass<ContainerRoot>("TContainerPictureRoot", "TComponent")
      .Method("BoxChanged", &ContainerRoot::BoxChanged);
  ContainerRoot root;
  ScopedRootObject bound(&root);
  TPictureContainer markup;
  for (const auto& [name, w, h] : Sizes{{"Chart", 20, 6}, {"Buoy", 5, 9}}) {
    auto* item = markup.Items()->Add();
    item->SetName(name);
    std::istringstream in(SolidPng(w, h, QColor(0, 128, 0)));
    item->Picture()->LoadFromStream(in);
  }
  markup.OnChangeEvent = TVgMethod{root.ClassType()->FindMethod("BoxChanged"), &root, {}};
  expectBack(markup, Sizes{{"chart", 20, 6}, {"BUOY", 5, 9}});
  EXPECT_EQ(root.Changes, 1) << "the change event read back calls the root's method";
}

TEST_F(ContainerPicture, TheContainerAnswersByNameWithoutRegardToCase) {
  IGDIPPictureContainer& source = *box_;
  IGDIPFillPicture* logo = source.FindPicture("LOGO");
  ASSERT_NE(logo, nullptr);
  EXPECT_EQ(logo->PixelWidth(), 12);
  EXPECT_EQ(logo->PixelHeight(), 10);
  EXPECT_EQ(logo->Object(), box_->FindPicture("logo")) << "a face of the held picture, not a copy";
  EXPECT_EQ(source.FindPicture("none"), nullptr);
  // The face follows the item's picture.
  box_->FindPicture("logo")->AssignNil();
  EXPECT_TRUE(logo->Empty());
}

TEST_F(ContainerPicture, AnItemInsertedInFrontIsFoundFirst) {
  auto* front = box_->Items()->Insert(0);
  front->SetName("LOGO");
  ASSERT_EQ(box_->Items()->Count(), 3);
  EXPECT_EQ(box_->Items()->Items(1)->Name(), "Logo");
  EXPECT_EQ(box_->FindPicture("logo"), front->Picture()) << "the first of equal names wins";
  IGDIPPictureContainer& source = *box_;
  EXPECT_TRUE(source.FindPicture("logo")->Empty());
  EXPECT_THROW(box_->Items()->Insert(4), EVgException);
}

TEST_F(ContainerPicture, AButtonDrawsTheNamedPicture) {
  NewCanvas(100, 30);
  TGDIPButton button;
  button.SetPictureContainer(box_.get());
  button.SetPictureAlignment(taLeftJustify);
  TGDIPButton::TDrawArgs a;
  a.Width = 100;
  a.Height = 30;
  a.Color = 0x00FF00;
  a.APictureName = "logo";
  button.Draw(g_.get(), a);
  Keep("container_button");
  ASSERT_TRUE(button.LastDrawn().PictureRect.has_value());
  EXPECT_EQ(button.LastDrawn().PictureWidth, 12);
  // Without a caption at (x + 4, y + (30 - 10) div 2): its middle is the logo's blue.
  EXPECT_EQ(Pixel(10, 15), 0xFF0000FFu);
  EXPECT_EQ(Pixel(4, 10), 0xFF0000FFu);
  EXPECT_NE(Pixel(17, 15), 0xFF0000FFu) << "the picture ends after 12 px";

  a.APictureName = "mark";
  NewCanvas(100, 30);
  button.Draw(g_.get(), a);
  EXPECT_EQ(button.LastDrawn().PictureWidth, 8);
  EXPECT_EQ(Pixel(8, 15), 0xFFFF0000u);
  // The container's own picture is unchanged by being drawn.
  EXPECT_EQ(box_->FindPicture("Mark")->Width(), 8);
}

TEST_F(ContainerPicture, ACaptionDrawsPicturesAndBulletsFromTheContainer) {
  NewCanvas(300, 100);
  TGDIPHTMLArgs args;
  args.Font.Name = "DejaVu Sans";
  args.Font.Size = 10;
  args.Font.Color = 0;
  args.Rect = CanvasRect{0, 0, 300, 100};
  args.PictureContainer = box_.get();
  args.Text = "<IMG src=\"logo\"> <IMG src=\"MARK\" width=\"20\" height=\"4\"><IMG src=\"none\">";
  TGDIPHTMLResults res;
  GDIPDrawHTML(g_.get(), args, res);
  Keep("container_caption");
  int blue = 0, red = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 300; ++x) {
      const ARGB c = Pixel(x, y);
      if (c == 0xFF0000FFu) ++blue;
      if (c == 0xFFFF0000u) ++red;
    }
  EXPECT_EQ(blue, 12 * 10);
  EXPECT_EQ(red, 20 * 4) << "the picture at the size asked for";
}

}  // namespace
}  // namespace container_picture_test
}  // namespace tidewell
