#pragma once

// Binding and start-up of our drawing layer for the wrapper set that the drawing contexts use, and the base of
// that set's wrappers. There is no library to load here: binding moves the layer from unbound to bound, and
// starting it moves it on to started, so callers keep the same order of steps as with a loaded library.
//
//   unbound --Bind--> bound --Start--> started --Shutdown--> bound --Unbind--> unbound
//
// A wrapper of this set used while the layer is not bound records GdiplusNotInitialized instead of calling
// anything (the flat layer itself answers GdiplusNotInitialized while it is not started).

#include <cstdint>
#include <utility>

#include "graphics/gdiplus/flat.h"
#include "graphics/gdiplus/gdiplus_types.h"

namespace tidewell::gdiplus {

void BindGdiplusEntryPoints();
void UnbindGdiplusEntryPoints();
void StartGdiplus();
void ShutdownGdiplus();
bool GdiplusBound();
// The token of our start-up (0 when this binding has not started the layer).
std::uintptr_t GdiplusStartupToken();

// Base of every wrapper of this set. The wrappers' status conventions: see the helpers below.
class TGdiplusBase {
 public:
  virtual ~TGdiplusBase() = default;
  TGdiplusBase(const TGdiplusBase&) = delete;
  TGdiplusBase& operator=(const TGdiplusBase&) = delete;

 protected:
  TGdiplusBase() = default;
};

// Calls a flat function on behalf of a wrapper of this set: GdiplusNotInitialized while the layer is unbound.
template <class F, class... A>
Status CallBound(F f, A&&... args) {
  if (!GdiplusBound()) return GdiplusNotInitialized;
  return f(std::forward<A>(args)...);
}

// The five generic objects that the font-family and string-format wrappers create on first request; each slot
// owns its object. Freed at shut-down, while the layer still runs, in slot order.
struct GenericObjects {
  TGdiplusBase* SansSerif = nullptr;
  TGdiplusBase* Serif = nullptr;
  TGdiplusBase* Monospace = nullptr;
  TGdiplusBase* Typographic = nullptr;
  TGdiplusBase* Default = nullptr;
};
GenericObjects& GdiplusGenericObjects();
void FreeGenericObjects();

// The program's start-up and shut-down steps of this binding: bind, then start when the code runs as a
// program; at the end the generic objects, the shut-down (program only) and the unbinding.
void InitGdiplusBinding(bool isProgram = true);
void DoneGdiplusBinding(bool isProgram = true);

// Path data handed out by a path: `Count` points and as many type bytes, owned by this object.
class TPathData {
 public:
  TPathData() = default;
  ~TPathData() { Release(); }
  TPathData(const TPathData&) = delete;
  TPathData& operator=(const TPathData&) = delete;
  void Release() {
    delete[] Points;
    delete[] Types;
    Points = nullptr;
    Types = nullptr;
    Count = 0;
  }

  std::int32_t Count = 0;
  TGPPointF* Points = nullptr;
  std::uint8_t* Types = nullptr;
};

}  // namespace tidewell::gdiplus
