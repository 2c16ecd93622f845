#pragma once

// The drawing API on a white offscreen image, optionally over a context that records the text, clip, line,
// rectangle and ellipse calls it receives (with their colours) while still drawing them.

#include <QImage>

#include <memory>
#include <string>
#include <vector>

#include "graphics/drawing/ui/vg_context_general.h"
#include "graphics/drawing/ui/vg_context_win.h"
#include "graphics/drawing/ui/vg_graphics.h"
#include "graphics/pictures/ui/tests/picture_ui_fixture.h"
#include "platform/ui/painter_canvas.h"

namespace tidewell::test {

struct TRecorded {
  std::string What;  // "text", "clip", "line", "fill", "frame", "ellipse"
  std::string Text;
  TRectF Rect;
  TColor Color = 0;  // text: the context's fill colour; line/frame: the stroke colour; fill: the fill colour
  float Width = 0;   // line and frame: stroke width
};

class TRecordingContext : public TVgGraphicsContextGeneral {
 public:
  TRecordingContext(TVgGraphics& AGraphics, std::vector<TRecorded>& ALog)
      : TVgGraphicsContextGeneral(&AGraphics, AGraphics.Canvas()), FLog(ALog) {}
  void DrawText(const std::string& AText, const TRectF& ARect, bool AWrap, TVgGraphicsTextAlign AH,
                TVgGraphicsTextAlign AV, TVgGraphicsTextTrimming ATrim, float AAngle) override {
    FLog.push_back({"text", AText, ARect, GetFillColor(), 0});
    TVgGraphicsContextGeneral::DrawText(AText, ARect, AWrap, AH, AV, ATrim, AAngle);
  }
  void ClipRect(const TRectF& ARect) override {
    FLog.push_back({"clip", "", ARect, 0, 0});
    TVgGraphicsContextGeneral::ClipRect(ARect);
  }
  void DrawLine(const TVgGraphicsStroke& S, const TPointF& A, const TPointF& B, TVgGraphicsModifyPointMode MA,
                TVgGraphicsModifyPointMode MB) override {
    FLog.push_back({"line", "", TRectF{A.X, A.Y, B.X, B.Y}, S.Color(), S.Width()});
    TVgGraphicsContextGeneral::DrawLine(S, A, B, MA, MB);
  }
  void FillRect(const TVgGraphicsFill& F, const TRectF& R, TVgGraphicsModifyRectMode M) override {
    FLog.push_back({"fill", "", R, F.Color(), 0});
    TVgGraphicsContextGeneral::FillRect(F, R, M);
  }
  void DrawRect(const TVgGraphicsStroke& S, const TRectF& R, TVgGraphicsSides Sides,
                TVgGraphicsModifyRectMode M) override {
    FLog.push_back({"frame", "", R, S.Color(), S.Width()});
    TVgGraphicsContextGeneral::DrawRect(S, R, Sides, M);
  }
  void FillEllipse(const TVgGraphicsFill& F, const TRectF& R, TVgGraphicsModifyRectMode M) override {
    FLog.push_back({"ellipse", "", R, F.Color(), 0});
    TVgGraphicsContextGeneral::FillEllipse(F, R, M);
  }

 private:
  std::vector<TRecorded>& FLog;
};

class ApiImageTest : public PictureUiTest {
 protected:
  ApiImageTest() {
    SetNativeContextFactory([this](TVgGraphics& g) { return std::make_unique<TRecordingContext>(g, log_); });
    Reset(true);
  }
  ~ApiImageTest() override {
    graphics_.reset();
    canvas_.reset();
    // The process's own maker again, for the tests that draw through the native context after this one.
    SetNativeContextFactory(NativeGraphicsContextClass());
  }
  // A fresh white image; `recorded` puts the recording context behind the API. The font is a fixed face.
  void Reset(bool recorded, int w = 200, int h = 120) {
    graphics_.reset();
    canvas_.reset();
    log_.clear();
    img_ = QImage(w, h, QImage::Format_RGB32);
    img_.fill(Qt::white);
    canvas_ = std::make_unique<QPainterCanvas>(&img_);
    graphics_ = std::make_unique<TVgGraphics>(*canvas_, recorded);
    g().SetFontName("DejaVu Sans");
    g().SetFontSize(10);
    g().SetFontColor(0);
  }
  TVgGraphics& g() { return *graphics_; }
  const QImage& Done() {
    graphics_.reset();
    canvas_.reset();
    return img_;
  }
  QColor At(int x, int y) const { return QColor(img_.pixel(x, y)); }
  std::vector<TRecorded> Calls(const std::string& what) const {
    std::vector<TRecorded> out;
    for (const TRecorded& r : log_)
      if (r.What == what) out.push_back(r);
    return out;
  }
  // Pixels in the rectangle whose colour is within 60 of c in every channel.
  int Count(const QRect& r, QColor c) const {
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x) {
        const QColor p = At(x, y);
        n += std::abs(p.red() - c.red()) < 60 && std::abs(p.green() - c.green()) < 60 &&
             std::abs(p.blue() - c.blue()) < 60;
      }
    return n;
  }

  std::vector<TRecorded> log_;
  QImage img_;
  std::unique_ptr<QPainterCanvas> canvas_;
  std::unique_ptr<TVgGraphics> graphics_;
};

}  // namespace tidewell::test
