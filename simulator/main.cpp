#include <cstdio>

#include "version_info.h"

// Until the main window exists the program only says which version it is.
int main() {
  std::printf("%s %s\n", TW_PRODUCT_NAME, TW_VERSION_STRING);
  return 0;
}
