/*
 * Holds the binding's whole state: the bound flag, the start-up token and the five shared generic
 * objects. InitGdiplusBinding binds and then, for a program, starts; DoneGdiplusBinding undoes
 * these steps in reverse order.
 */
#include "graphics/gdiplus/gdiplus_binding.h"

namespace tidewell::gdiplus {
namespace {

bool g_bound = false;
std::uintptr_t g_token = 0;
GenericObjects g_generic;

}  // namespace

void BindGdiplusEntryPoints() { g_bound = true; }

void UnbindGdiplusEntryPoints() {
  if (!g_bound) return;
  g_bound = false;
}

bool GdiplusBound() { return g_bound; }
std::uintptr_t GdiplusStartupToken() { return g_token; }

void StartGdiplus() {
  GdiplusStartupInput input;
  input.GdiplusVersion = 1;
  input.SuppressBackgroundThread = false;
  input.SuppressExternalCodecs = false;
  // A nonzero token means the layer was started here already, so a repeated call leaves it alone.
  if (!g_bound || g_token != 0) return;
  GdiplusStartup(&g_token, &input, nullptr);  // its status is not examined
}

void ShutdownGdiplus() {
  if (!g_bound || g_token == 0) return;
  GdiplusShutdown(g_token);
  g_token = 0;
}

GenericObjects& GdiplusGenericObjects() { return g_generic; }

void FreeGenericObjects() {
  for (TGdiplusBase** slot :
       {&g_generic.SansSerif, &g_generic.Serif, &g_generic.Monospace, &g_generic.Typographic, &g_generic.Default}) {
    delete *slot;
    *slot = nullptr;
  }
}

void InitGdiplusBinding(bool isProgram) {
  BindGdiplusEntryPoints();
  if (isProgram) StartGdiplus();
}

void DoneGdiplusBinding(bool isProgram) {
  FreeGenericObjects();
  if (isProgram) ShutdownGdiplus();
  // Unbinding comes last: ShutdownGdiplus returns early once the flag is clear, which would leave
  // the token set.
  UnbindGdiplusEntryPoints();
}

}  // namespace tidewell::gdiplus
