/*
 * Lets a fill draw, store and replace its picture through the IGDIPFillPicture interface while a
 * TVgGDIPPicture does the work. The view class keeps a reference to a picture and forwards calls
 * to it; a class derived from it supplies a picture of its own. A view made over a caller's
 * picture must not outlive that picture. Installing registers a factory for the self-holding kind,
 * and removing sets the factory to null.
 */
#include "graphics/pictures/ui/gdip_fill_picture.h"

#include <memory>

#include "graphics/pictures/ui/gdip_picture.h"

namespace tidewell {

namespace {

// Every operation goes to the picture the view was made for.
class TGDIPFillPictureView : public IGDIPFillPicture {
 public:
  explicit TGDIPFillPictureView(TVgGDIPPicture& APicture) : FPicture(APicture) {}
  TPersistent* Object() override { return &FPicture; }
  bool Empty() const override { return FPicture.Empty(); }
  int PixelWidth() const override { return FPicture.Width(); }
  int PixelHeight() const override { return FPicture.Height(); }
  void AssignPicture(const IGDIPFillPicture& Source) override {
    if (&Source == this) return;
    // Object() is not const; the source's picture is only read.
    TPersistent* other = const_cast<IGDIPFillPicture&>(Source).Object();
    // Two different views can share one picture, which the check on the view's own address does
    // not catch.
    if (other == &FPicture) return;
    if (other) FPicture.Assign(*other);
    else FPicture.AssignNil();
  }
  void SetOnPictureChange(std::function<void()> AHandler) override {
    // An empty handler must clear the event: wrapped in the lambda it would throw
    // std::bad_function_call at the next change.
    if (!AHandler) {
      FPicture.OnChange = nullptr;
      return;
    }
    FPicture.OnChange = [handler = std::move(AHandler)](TObject*) { handler(); };
  }
  void GDIPDraw(static_gdiplus::TGPGraphics* Graphics, const TGPRectF& R) override { FPicture.GDIPDraw(Graphics, R); }
  void GDIPFillTiled(static_gdiplus::TGPGraphics* Graphics, static_gdiplus::TGPGraphicsPath* Path,
                     const TGPRectF& R) override {
    // A path takes precedence, and R is then ignored.
    if (Path) FPicture.FillPath(Graphics, Path);
    else FPicture.FillRect(Graphics, R);
  }
  void SavePictureToStream(std::ostream& AStream) const override { FPicture.SaveToStream(AStream); }
  void LoadPictureFromStream(std::istream& AStream) override { FPicture.LoadFromStream(AStream); }

 private:
  TVgGDIPPicture& FPicture;
};

// The fill's own picture: the view over a picture it holds itself (the holder base is built first).
struct TOwnedGDIPPicture {
  TVgGDIPPicture Owned;
};

class TGDIPFillPicture final : private TOwnedGDIPPicture, public TGDIPFillPictureView {
 public:
  TGDIPFillPicture() : TGDIPFillPictureView(Owned) {}
};

}  // namespace

std::unique_ptr<IGDIPFillPicture> NewGDIPFillPictureView(TVgGDIPPicture& APicture) {
  return std::make_unique<TGDIPFillPictureView>(APicture);
}

void InstallGDIPFillPictures() {
  SetGDIPFillPictureFactory([] { return std::make_unique<TGDIPFillPicture>(); });
}

void RemoveGDIPFillPictures() {
  SetGDIPFillPictureFactory(nullptr);
}

}  // namespace tidewell
