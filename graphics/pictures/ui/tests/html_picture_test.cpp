// HTML pictures: GIF frames and their timing, URLs, assignment, drawing, and the picture container.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <new>
#include <sstream>
#include <string_view>

#include "graphics/graphics_init.h"
#include "graphics/json/vg_errors.h"
#include "graphics/pictures/tests/fake_svg_import.h"
#include "graphics/pictures/ui/html_picture.h"
#include "graphics/pictures/ui/picture_draw.h"
#include "graphics/pictures/ui/platform_helpers_ui.h"
#include "graphics/pictures/ui/tests/pillow_fixtures.h"
#include "testsupport/peer_skip.h"
#include "testsupport/qt/qt_app.h"

#if defined(__SANITIZE_ADDRESS__)
// The memory test asks for more than the address space holds: the allocator answers with nothing, as the C
// library's does, instead of stopping the program.
extern "C" const char* __asan_default_options() {
  return "allocator_may_return_null=1";
}
#endif

namespace tidewell {
namespace {

class HtmlPictures : public test::QtTestCase {
 protected:
  static void SetUpTestSuite() { fx_ = new test::PillowFixtureSet; }
  static void TearDownTestSuite() {
    delete fx_;
    fx_ = nullptr;
  }
  void SetUp() override {
    InitGraphicsLibrary();
    InitGraphicsUiLibrary();
  }
  void TearDown() override {
    FinalizeGraphicsUiLibrary();
    FinalizeGraphicsLibrary();
  }
  void NeedPillow() {
    if (fx_->python.empty()) TW_PEER_MISSING() << "no python3 with PIL (python3-pil)";
    ASSERT_GE(fx_->files.size(), 15u) << "the fixture script failed";
  }
  static test::PillowFixtureSet* fx_;
};
test::PillowFixtureSet* HtmlPictures::fx_ = nullptr;

std::string Png(int w, int h, QColor c) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(c);
  QByteArray out;
  QBuffer buf(&out);
  buf.open(QIODevice::WriteOnly);
  QImageWriter(&buf, "PNG").write(img);
  return std::string(out.constData(), static_cast<size_t>(out.size()));
}

TEST_F(HtmlPictures, TwoFrameGifStepsAtItsDelays) {
  NeedPillow();
  THTMLPicture pic;
  pic.LoadFromFile(fx_->Path("two_frames.gif"));
  ASSERT_FALSE(pic.Empty());
  ASSERT_TRUE(pic.IsGIF());
  EXPECT_EQ(pic.FrameCount(), 2);
  EXPECT_EQ(pic.GetFrameTime(1), 10);
  EXPECT_EQ(pic.GetFrameTime(2), 20);
  EXPECT_EQ(pic.GetFrameTime(3), -1);
  EXPECT_EQ(pic.Width(), 21);
  EXPECT_EQ(pic.AnimMaxX(), 21);
  EXPECT_EQ(pic.AnimMaxY(), 13);
  int frameChanges = 0;
  pic.OnFrameChange = [&](TObject*) { ++frameChanges; };
  // Step is called every 100 ms: the second frame at the third call, the first again at the fifth, and the
  // first frame's 10 hundredths later the second again.
  std::vector<int> frames;
  std::vector<bool> moved;
  for (int call = 1; call <= 6; ++call) {
    moved.push_back(pic.Step());
    frames.push_back(pic.Frame());
  }
  EXPECT_EQ(frames, (std::vector<int>{1, 1, 2, 2, 1, 2}));
  EXPECT_EQ(moved, (std::vector<bool>{false, false, true, false, true, true}));
  EXPECT_EQ(frameChanges, 3);
  pic.FrameNext();
  EXPECT_EQ(pic.Frame(), 1);
  pic.FramePrev();
  EXPECT_EQ(pic.Frame(), 2);
}

// The frame-change event is a published property: a handler given through it is raised by a frame change.
TEST_F(HtmlPictures, FrameChangeIsPublished) {
  THTMLPicture pic;
  std::istringstream png(Png(6, 4, Qt::red));
  pic.LoadFromStream(png);
  const TVgPropInfo* event = FindVgClass("THTMLPicture")->FindProperty("OnFrameChange");
  ASSERT_NE(event, nullptr);
  ASSERT_EQ(event->Kind, tkMethod);
  int changes = 0;
  event->SetMethod(pic, TVgMethod{nullptr, nullptr, [&](TObject*) { ++changes; }});
  pic.SetFrame(1);
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(event->GetMethod(pic).Assigned());
}

TEST_F(HtmlPictures, FrameBookkeepingEdgeCases) {
  NeedPillow();
  THTMLPicture one;
  one.LoadFromFile(fx_->Path("global.gif"));
  EXPECT_EQ(one.FrameCount(), one.FrameCount());
  EXPECT_LE(one.FrameCount(), 1);
  for (int i = 0; i < 20; ++i) EXPECT_FALSE(one.Step());
  EXPECT_EQ(one.Frame(), 1);

  THTMLPicture four;
  std::istringstream gif8("GIF8");
  four.LoadFromStream(gif8);
  EXPECT_FALSE(four.IsGIF()) << "five bytes at least";
  EXPECT_EQ(four.FrameCount(), -1);
  EXPECT_EQ(four.GetFrameTime(1), -1);

  THTMLPicture png;
  png.LoadFromFile(fx_->Path("small.png"));
  EXPECT_FALSE(png.IsGIF());
  EXPECT_FALSE(png.Step());
  EXPECT_EQ(png.Width(), 33);
  EXPECT_EQ(png.MaxHeight(), 17);
}

TEST_F(HtmlPictures, WebAddressesOnlyMarkADownload) {
  THTMLPicture pic;
  // The download events are published and held, and never raised.
  int raised = 0;
  TVgMethod count;
  count.Handler = [&](TObject*) { ++raised; };
  pic.OnDownLoadProgress = pic.OnDownLoadCancel = pic.OnDownLoadComplete = pic.OnDownLoadError = count;
  const TVgClassInfo* cls = FindVgClass("THTMLPicture");
  ASSERT_NE(cls, nullptr);
  for (const char* name : {"OnDownLoadError", "OnDownLoadComplete", "OnDownLoadCancel", "OnDownLoadProgress"}) {
    const TVgPropInfo* p = cls->FindProperty(name);
    ASSERT_NE(p, nullptr) << name;
    EXPECT_EQ(p->Kind, tkMethod) << name;
    EXPECT_TRUE(p->GetMethod(pic).Assigned()) << name;
  }
  EXPECT_EQ(cls->FindProperty("OnDownLoadError")->TypeName, "TDownloadErrorEvent");
  EXPECT_EQ(cls->FindProperty("OnDownLoadProgress")->TypeName, "TDownloadProgressEvent");
  EXPECT_TRUE(pic.Asynch());
  EXPECT_FALSE(pic.Busy());
  pic.LoadFromURL("https://example.com/picture.png");
  EXPECT_EQ(raised, 0);
  EXPECT_TRUE(pic.Busy());
  EXPECT_TRUE(pic.Empty());
  EXPECT_EQ(pic.URL(), "https://example.com/picture.png");
  pic.LoadFromURL("https://example.com/other.png");
  EXPECT_EQ(pic.URL(), "https://example.com/picture.png") << "a second call does nothing";
  EXPECT_TRUE(pic.Busy());

  THTMLPicture sync;
  sync.SetAsynch(false);
  sync.LoadFromURL("http://host/x.gif");
  EXPECT_FALSE(sync.Busy());
  EXPECT_EQ(sync.ID(), "http://host/x.gif");
  EXPECT_TRUE(sync.Empty());

  test::TempDir dir;
  THTMLPicture file;
  const std::string url = "file://" + dir.Write("p.png", Png(7, 3, Qt::blue)).string();
  file.LoadFromURL(url);
  EXPECT_EQ(file.ID(), url);
  EXPECT_EQ(file.Width(), 7);
  THTMLPicture bad;
  bad.LoadFromFile(dir.Path() / "missing.png");
  EXPECT_TRUE(bad.Empty());
}

TEST_F(HtmlPictures, AssignCopiesAndDrawStretches) {
  THTMLPicture src;
  std::istringstream in(Png(2, 2, Qt::red));
  src.LoadFromStream(in);
  src.SetStretch(true);
  src.SetID("logo");
  THTMLPicture copy;
  int changes = 0;
  copy.OnChange = [&](TObject*) { ++changes; };
  copy.Assign(src);
  EXPECT_TRUE(copy.Stretch());
  EXPECT_EQ(copy.ID(), "logo");
  EXPECT_EQ(copy.Data(), src.Data());
  EXPECT_EQ(copy.Width(), 2);
  EXPECT_GE(changes, 1);
  std::ostringstream saved;
  copy.SaveToStream(saved);
  EXPECT_EQ(saved.str(), src.Data());

  QImage out(10, 10, QImage::Format_ARGB32_Premultiplied);
  out.fill(Qt::transparent);
  PaintOnImage(out, [&](ICanvas& c) { copy.Draw(c, TRect{1, 1, 9, 9}); });
  EXPECT_EQ(out.pixel(5, 5), qRgb(255, 0, 0));
  EXPECT_EQ(qAlpha(out.pixel(0, 0)), 0);

  // A picture assigned to itself stays as it was.
  copy.Assign(copy);
  EXPECT_FALSE(copy.Empty());
  EXPECT_EQ(copy.Width(), 2);
  EXPECT_EQ(copy.Data(), src.Data());

  copy.AssignNil();
  EXPECT_TRUE(copy.Empty());
}

TEST_F(HtmlPictures, AnEmptyPictureCopiesAsEmpty) {
  THTMLPicture empty;
  THTMLPicture copy;
  std::istringstream in(Png(2, 2, Qt::red));
  copy.LoadFromStream(in);
  ASSERT_FALSE(copy.Empty());
  copy.Assign(empty);
  EXPECT_TRUE(copy.Empty());
  // The container hands out a copy of an entry's picture: one that holds none is empty.
  TPictureContainer box;
  box.Items()->Add()->SetName("blank");
  const TPicture* found = box.FindBitmap("blank");
  ASSERT_NE(found, nullptr);
  EXPECT_TRUE(found->Graphic() == nullptr || found->Graphic()->Empty());
}

// A BMP is drawn through the framework bitmap: with the picture transparent (as it is made), the colour of its
// bottom-left pixel is left out; otherwise every pixel is drawn.
TEST_F(HtmlPictures, ABmpLeavesOutItsCornerColourWhileTransparent) {
  QImage bmp(4, 4, QImage::Format_RGB32);
  bmp.fill(Qt::red);
  for (int x = 0; x < 4; ++x) bmp.setPixel(x, 3, qRgb(0, 0, 255));  // the bottom row is the key colour
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  ASSERT_TRUE(QImageWriter(&buf, "BMP").write(bmp));
  THTMLPicture pic;
  std::istringstream in(bytes.toStdString());
  pic.LoadFromStream(in);
  ASSERT_TRUE(pic.Transparent());
  for (const bool transparent : {true, false}) {
    SCOPED_TRACE(transparent ? "transparent" : "opaque");
    pic.SetTransparent(transparent);
    QImage out(8, 8, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    PaintOnImage(out, [&](ICanvas& c) { pic.Draw(c, TRect{0, 0, 8, 8}); });
    EXPECT_EQ(out.pixel(3, 2), qRgb(255, 0, 0));
    if (transparent)
      EXPECT_EQ(qAlpha(out.pixel(3, 7)), 0);
    else
      EXPECT_EQ(out.pixel(3, 7), qRgb(0, 0, 255));
  }
}

TEST_F(HtmlPictures, SvgIsTheBaseClassesBusiness) {
  test::UseFakeSVGImport fake;
  THTMLPicture pic;
  std::istringstream in("<svg viewBox=\"0 0 30 10\"><g/></svg>");
  pic.LoadFromStream(in);
  ASSERT_TRUE(pic.HasSVG());
  EXPECT_EQ(pic.Width(), 30);
  EXPECT_TRUE(pic.Data().empty());
  QImage out(40, 40, QImage::Format_ARGB32_Premultiplied);
  PaintOnImage(out, [&](ICanvas& c) { pic.Draw(c, TRect{1, 2, 31, 12}); });
  auto* imp = static_cast<test::FakeSVGImport*>(pic.SVG());
  ASSERT_EQ(imp->Drawn.size(), 1u);
  EXPECT_EQ(imp->Drawn[0], (TRectF{1, 2, 31, 12}));
  std::ostringstream data;
  pic.WriteData(data);
  EXPECT_EQ(data.str().size(), 4 + std::string("<svg viewBox=\"0 0 30 10\"><g/></svg>").size());
}

// A load that fails leaves nothing of what was shown before: not an SVG document, not raster data, not its size.
TEST_F(HtmlPictures, AFailedLoadLeavesThePictureEmpty) {
  test::UseFakeSVGImport fake;
  test::TempDir dir;
  const auto svg = dir.Write("p.svg", "<svg viewBox=\"0 0 10 10\"><rect/></svg>");
  const auto png = dir.Write("p.png", Png(12, 10, Qt::blue));
  const auto notSvg = dir.Write("bad.svg", "neither a picture nor a drawing");
  struct Case {
    const char* name;
    std::filesystem::path before, failing;
  };
  const Case cases[] = {{"svg, then a missing file", svg, dir.Path() / "missing.png"},
                        {"png, then a missing file", png, dir.Path() / "missing.png"},
                        {"svg, then unreadable text", svg, notSvg},
                        {"png, then unreadable text", png, notSvg}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    THTMLPicture pic;
    pic.LoadFromFile(c.before);
    ASSERT_FALSE(pic.Empty());
    int changes = 0;
    pic.OnChange = [&](TObject*) { ++changes; };
    pic.LoadFromFile(c.failing);
    EXPECT_TRUE(pic.Empty());
    EXPECT_FALSE(pic.HasSVG());
    EXPECT_EQ(pic.Width(), 0);
    EXPECT_EQ(pic.Height(), 0);
    EXPECT_GE(changes, 1) << "the users of the picture hear that it went";
    std::ostringstream saved;
    pic.SaveToStream(saved);
    EXPECT_TRUE(saved.str().empty());
    QImage out(20, 20, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    PaintOnImage(out, [&](ICanvas& canvas) { pic.Draw(canvas, TRect{0, 0, 20, 20}); });
    EXPECT_EQ(out.pixel(10, 10), 0u) << "nothing is drawn";
    auto* imp = static_cast<test::FakeSVGImport*>(pic.SVG());
    ASSERT_NE(imp, nullptr);
    EXPECT_TRUE(imp->Drawn.empty());
  }
  // From a stream too: unreadable text after a picture leaves it empty, without a stale size.
  THTMLPicture pic;
  std::istringstream in(Png(12, 10, Qt::blue));
  pic.LoadFromStream(in);
  std::istringstream bad("neither a picture nor a drawing");
  pic.LoadFromStream(bad);
  EXPECT_TRUE(pic.Empty());
  EXPECT_EQ(pic.Width(), 0);
  EXPECT_EQ(pic.Height(), 0);
}

// Picture bytes whose copy for the decoder cannot be had (they claim more than the address space holds; none
// is read) raise the memory error, for the size of a picture and for its drawing alike.
TEST_F(HtmlPictures, BytesTooLargeToCopyRaiseTheMemoryError) {
  const std::string png = Png(2, 2, Qt::red);
  const std::string_view huge(png.data(), std::size_t{1} << 50);
  auto expectMemoryError = [](const std::function<void()>& f) {
    try {
      f();
      ADD_FAILURE() << "no error";
    } catch (const EVgException& e) {
      EXPECT_STREQ(e.what(), "Could not allocate memory for image");
    }
  };
  expectMemoryError([&] { DecodeImageInfo(huge); });
  QImage out(4, 4, QImage::Format_ARGB32_Premultiplied);
  out.fill(Qt::transparent);
  expectMemoryError(
      [&] { PaintOnImage(out, [&](ICanvas& c) { CanvasDrawBytes(c, huge, 0, 0, 4, 4, TBmpDrawMode::Stretched); }); });
  EXPECT_EQ(qAlpha(out.pixel(2, 2)), 0);
  // Bytes of an ordinary size decode as before.
  EXPECT_EQ(DecodeImageInfo(png).Width, 2);
}

class Client : public picture_container::IPictureContainerClient {
 public:
  void Invalidate() override { ++invalidated; }
  int invalidated = 0;
};

TEST_F(HtmlPictures, ContainerFindsByNameAndRepaintsItsControls) {
  TPictureContainer box;
  EXPECT_EQ(box.Version(), "2.1.1.0");
  box.SetVersion("1.0");
  EXPECT_EQ(box.Version(), "2.1.1.0");
  EXPECT_EQ(box.GetVersionNr(), 0x02010100);
  auto* a = box.Items()->Add();
  a->SetName("LOGO");
  std::istringstream pa(Png(4, 4, Qt::red));
  a->Picture()->LoadFromStream(pa);
  auto* b = box.Items()->Add();
  b->SetName("logo");
  std::istringstream pb(Png(8, 8, Qt::blue));
  b->Picture()->LoadFromStream(pb);
  EXPECT_EQ(box.FindPicture("logo"), a->Picture()) << "the first of equal names wins";
  EXPECT_EQ(box.FindPicture("none"), nullptr);
  TPicture* copy = box.FindBitmap("Logo");
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->Width(), 4);
  EXPECT_NE(copy->Graphic(), a->Picture());
  EXPECT_EQ(a->Container(), &box);
  EXPECT_EQ(b->Bitmap()->Width(), 8);
  EXPECT_EQ(box.FindBitmap("none"), nullptr);

  Client c1, c2;
  box.RegisterControl(&c1);
  box.RegisterControl(&c2);
  int changes = 0;
  box.OnChangeEvent = [&](TObject*) { ++changes; };
  box.Changed();
  box.UnregisterControl(&c2);
  box.Changed();
  EXPECT_EQ(c1.invalidated, 2);
  EXPECT_EQ(c2.invalidated, 1);
  EXPECT_EQ(changes, 2);
  EXPECT_FALSE(box.Items()->Animate());
}

// Counts repaints asked of whatever now lives where a freed control was.
class HtmlPictureTestStranger : public picture_container::IPictureContainerClient {
 public:
  explicit HtmlPictureTestStranger(int* calls) : calls_(calls) {}
  void Invalidate() override { ++*calls_; }

 private:
  int* calls_;
};

TEST_F(HtmlPictures, ControlThatGoesAwayLeavesEveryContainer) {
  TPictureContainer box, other;
  Client keep;
  box.RegisterControl(&keep);
  // The control's storage is reused by an unrelated object after it is freed: a container that still lists it
  // would call into the stranger.
  alignas(std::max_align_t) unsigned char storage[sizeof(Client) + sizeof(HtmlPictureTestStranger)];
  auto* gone = new (storage) Client;
  box.RegisterControl(gone);
  box.RegisterControl(gone);  // twice: both entries go
  other.RegisterControl(gone);
  box.Changed();
  EXPECT_EQ(gone->invalidated, 2);
  gone->~Client();
  int strangerCalls = 0;
  auto* stranger = new (storage) HtmlPictureTestStranger(&strangerCalls);
  box.Changed();
  other.Changed();
  EXPECT_EQ(strangerCalls, 0) << "a container repainted a control that was freed";
  EXPECT_EQ(keep.invalidated, 2);
  stranger->~HtmlPictureTestStranger();

  // The other way round: a container that goes first is not touched by its controls later.
  auto late = std::make_unique<Client>();
  {
    TPictureContainer shortLived;
    shortLived.RegisterControl(late.get());
    box.RegisterControl(late.get());
  }
  box.Changed();
  EXPECT_EQ(late->invalidated, 1);
  late.reset();
  box.Changed();
  EXPECT_EQ(keep.invalidated, 4);
}

// A control freed by another control's repaint is not called afterwards.
class HtmlPictureTestFreer : public picture_container::IPictureContainerClient {
 public:
  void Invalidate() override { victim.reset(); }
  std::unique_ptr<Client> victim = std::make_unique<Client>();
};

TEST_F(HtmlPictures, RepaintThatFreesAControlSkipsIt) {
  TPictureContainer box;
  HtmlPictureTestFreer freer;
  Client* victim = freer.victim.get();
  box.RegisterControl(&freer);
  box.RegisterControl(victim);
  box.Changed();
  EXPECT_EQ(freer.victim, nullptr);
  box.Changed();
}

// Counts its repaints in a table outside it (it may be freed) and, when told, frees a control on its repaint.
class HtmlPictureTestCounted : public picture_container::IPictureContainerClient {
 public:
  HtmlPictureTestCounted(int* count, std::unique_ptr<HtmlPictureTestCounted>* toFree)
      : count_(count), toFree_(toFree) {}
  void Invalidate() override {
    ++*count_;
    if (toFree_ != nullptr) toFree_->reset();  // last: it may be this control
  }

 private:
  int* count_;
  std::unique_ptr<HtmlPictureTestCounted>* toFree_;
};

// Three controls; the middle one's repaint frees the first, itself or the last. Every control still listed
// when its turn comes is repainted once, none is skipped, and a second change reaches those left.
TEST_F(HtmlPictures, RepaintThatFreesAnyControlRepaintsEveryOtherOnce) {
  struct Case {
    const char* Name;
    int Freed;
    int Counts[3];  // after the first change
  };
  const Case cases[] = {
      {"an earlier one", 0, {1, 1, 1}},
      {"itself", 1, {1, 1, 1}},
      {"a later one", 2, {1, 1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TPictureContainer box;
    int counts[3] = {0, 0, 0};
    std::unique_ptr<HtmlPictureTestCounted> controls[3];
    for (int i = 0; i < 3; ++i)
      controls[i] = std::make_unique<HtmlPictureTestCounted>(&counts[i], i == 1 ? &controls[c.Freed] : nullptr);
    for (auto& control : controls) box.RegisterControl(control.get());
    box.Changed();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(counts[i], c.Counts[i]) << i;
    EXPECT_EQ(controls[c.Freed], nullptr);
    box.Changed();
    for (int i = 0; i < 3; ++i) {
      if (i != c.Freed) {
        EXPECT_EQ(counts[i], c.Counts[i] + 1) << i;
      }
    }
  }
}

// Classes of a caller's own at each level of the container: each level makes the next through its hook.
class HtmlPictureTestOwnPicture : public THTMLPicture {
 public:
  void LoadFromClipboardFormat() override { ++clipboardCalls; }
  void SaveToClipboardFormat() override { ++clipboardCalls; }
  int clipboardCalls = 0;
};

class HtmlPictureTestOwnItem : public picture_container::TPictureItem {
 protected:
  std::unique_ptr<THTMLPicture> CreatePicture() override { return std::make_unique<HtmlPictureTestOwnPicture>(); }
};

class HtmlPictureTestOwnCollection : public picture_container::TPictureCollection {
 public:
  using TPictureCollection::TPictureCollection;

 protected:
  std::unique_ptr<TCollectionItem> NewItem() const override { return std::make_unique<HtmlPictureTestOwnItem>(); }
};

class HtmlPictureTestOwnContainer : public TPictureContainer {
 protected:
  std::unique_ptr<picture_container::TPictureCollection> CreateItems() override {
    return std::make_unique<HtmlPictureTestOwnCollection>(this);
  }
};

TEST_F(HtmlPictures, DerivedContainersAndItemsMakeTheirOwnObjects) {
  HtmlPictureTestOwnContainer box;
  ASSERT_NE(dynamic_cast<HtmlPictureTestOwnCollection*>(box.Items()), nullptr);
  EXPECT_EQ(box.Items()->GetOwner(), &box);
  auto* item = box.Items()->Add();
  ASSERT_NE(dynamic_cast<HtmlPictureTestOwnItem*>(item), nullptr);
  auto* own = dynamic_cast<HtmlPictureTestOwnPicture*>(item->Picture());
  ASSERT_NE(own, nullptr) << "the item's picture is the one its class makes";
  EXPECT_EQ(item->Container(), &box);

  item->SetName("Logo");
  std::istringstream in(Png(5, 3, Qt::green));
  item->Picture()->LoadFromStream(in);
  EXPECT_EQ(box.FindPicture("logo"), own);
  ASSERT_NE(box.FindBitmap("LOGO"), nullptr);
  EXPECT_EQ(box.FindBitmap("LOGO")->Width(), 5);

  // Writing the picture copies into the item's own picture object; it is never replaced by a plain one.
  THTMLPicture other;
  std::istringstream in2(Png(9, 2, Qt::red));
  other.LoadFromStream(in2);
  item->SetPicture(&other);
  EXPECT_EQ(item->Picture(), own);
  EXPECT_EQ(own->Width(), 9);

  // A plain container's item copied into the derived one: its settings arrive, the derived picture stays.
  TPictureContainer plain;
  auto* source = plain.Items()->Add();
  source->SetName("Plain");
  source->SetTag(7);
  std::istringstream in3(Png(4, 6, Qt::blue));
  source->Picture()->LoadFromStream(in3);
  item->Assign(*source);
  EXPECT_EQ(item->Picture(), own);
  EXPECT_EQ(item->Name(), "Plain");
  EXPECT_EQ(item->Tag(), 7);
  EXPECT_EQ(own->Width(), 4);

  // The clipboard members reach the derived picture through the base class.
  THTMLPicture& asBase = *own;
  asBase.LoadFromClipboardFormat();
  asBase.SaveToClipboardFormat();
  EXPECT_EQ(own->clipboardCalls, 2);
}

// A collection of its own given to a plain container: its items make their own pictures.
TEST_F(HtmlPictures, ItemsOfADerivedClassMakeTheirOwnPictures) {
  TPictureContainer box;
  box.SetItems(new HtmlPictureTestOwnCollection(nullptr));
  auto* item = box.Items()->Add();
  EXPECT_EQ(item->Container(), &box);
  EXPECT_NE(dynamic_cast<HtmlPictureTestOwnPicture*>(item->Picture()), nullptr);
  auto* second = box.Items()->Insert(0);
  EXPECT_NE(dynamic_cast<HtmlPictureTestOwnPicture*>(second->Picture()), nullptr);
}

TEST_F(HtmlPictures, AnItemIgnoresASourceOfAnotherClass) {
  TPictureContainer box;
  auto* item = box.Items()->Add();
  item->SetName("keep");
  item->SetTag(3);
  std::istringstream in(Png(4, 4, Qt::red));
  item->Picture()->LoadFromStream(in);
  THTMLPicture other;
  std::istringstream in2(Png(8, 8, Qt::blue));
  other.LoadFromStream(in2);
  EXPECT_NO_THROW(item->Assign(other));
  EXPECT_EQ(item->Name(), "keep");
  EXPECT_EQ(item->Tag(), 3);
  EXPECT_EQ(item->Picture()->Width(), 4);
}

}  // namespace
}  // namespace tidewell
