// quorl-window-screenshot OUTPUT.png [WM_CLASS]
//
// Saves what the screen shows of the top-level window whose WM_CLASS class is
// WM_CLASS (default: the shell's main window) as a PNG file. The pixels are read
// from the root window, so windows embedded into it (the browser) are included.
// Exit code 0 on success, 1 when no such window is mapped, 2 on other errors.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Only the class part of the hint is compared. Both strings returned by XGetClassHint are freed
// whether or not they match.
bool HasClass(Display* display, Window window, const std::string& wanted) {
  XClassHint hint{};
  if (!XGetClassHint(display, window, &hint)) return false;
  const bool match = hint.res_class && wanted == hint.res_class;
  if (hint.res_name) XFree(hint.res_name);
  if (hint.res_class) XFree(hint.res_class);
  return match;
}

// Depth-first search below `window` for a mapped window of the class.
Window FindWindow(Display* display, Window window, const std::string& wanted) {
  // The window is tested before its children, so the outermost matching window wins. IsViewable
  // also requires every ancestor to be mapped, so unmapped subtrees never yield a match at their
  // own level.
  XWindowAttributes attributes;
  if (XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable &&
      HasClass(display, window, wanted)) {
    return window;
  }
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  // Zero means not found. A failed query ends this branch, and the loop stops at the first child
  // whose subtree matches.
  if (!XQueryTree(display, window, &root, &parent, &children, &count)) return 0;
  Window found = 0;
  for (unsigned int i = 0; i < count && !found; ++i) found = FindWindow(display, children[i], wanted);
  if (children) XFree(children);
  return found;
}

// Writes 8-bit RGB rows. libpng reports errors by longjmp back to the setjmp point, where the
// structures are destroyed and the file is closed.
bool WritePng(const char* path, XImage* image) {
  FILE* file = std::fopen(path, "wb");
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, image->width, image->height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<png_byte> row(static_cast<size_t>(image->width) * 3);
  for (int y = 0; y < image->height; ++y) {
    for (int x = 0; x < image->width; ++x) {
      const unsigned long pixel = XGetPixel(image, x, y);
      // Each channel is masked and then shifted down by its mask's trailing zero count; a red mask
      // of 0xff0000 shifts by 16. main calls this only when all three masks are non-zero, which
      // __builtin_ctzl needs.
      row[x * 3 + 0] = static_cast<png_byte>((pixel & image->red_mask) >> __builtin_ctzl(image->red_mask));
      row[x * 3 + 1] = static_cast<png_byte>((pixel & image->green_mask) >> __builtin_ctzl(image->green_mask));
      row[x * 3 + 2] = static_cast<png_byte>((pixel & image->blue_mask) >> __builtin_ctzl(image->blue_mask));
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(file) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s OUTPUT.png [WM_CLASS]\n", argv[0]);
    return 2;
  }
  const std::string wanted = argc > 2 ? argv[2] : "Quorl_Studio_Shell_Main_Window_Class";
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "cannot open the X display\n");
    return 2;
  }
  const Window root = DefaultRootWindow(display);
  const Window window = FindWindow(display, root, wanted);
  if (!window) {
    std::fprintf(stderr, "no mapped window of class %s\n", wanted.c_str());
    XCloseDisplay(display);
    return 1;
  }
  XWindowAttributes attributes;
  int x = 0;
  int y = 0;
  Window child = 0;
  XGetWindowAttributes(display, window, &attributes);
  // The window's origin is translated into root coordinates, because the image is read from the
  // root window.
  XTranslateCoordinates(display, window, root, 0, 0, &x, &y, &child);
  // Only the part that lies on the screen can be read.
  XWindowAttributes rootAttributes;
  XGetWindowAttributes(display, root, &rootAttributes);
  const int left = std::max(0, x);
  const int top = std::max(0, y);
  // The width and height are clipped to the screen. For example, a 500-pixel-wide window at x -100
  // on a screen at least 400 pixels wide gives left 0 and width 400.
  const int width = std::min(x + attributes.width, rootAttributes.width) - left;
  const int height = std::min(y + attributes.height, rootAttributes.height) - top;
  if (width <= 0 || height <= 0) {
    std::fprintf(stderr, "the window is off the screen\n");
    XCloseDisplay(display);
    return 1;
  }
  XImage* image = XGetImage(display, root, left, top, width, height, AllPlanes, ZPixmap);
  // Short-circuiting means WritePng runs only when an image was returned and all three of its
  // masks are non-zero.
  const bool ok = image && image->red_mask && image->green_mask && image->blue_mask && WritePng(argv[1], image);
  if (image) XDestroyImage(image);
  XCloseDisplay(display);
  if (!ok) {
    std::fprintf(stderr, "could not write %s\n", argv[1]);
    return 2;
  }
  return 0;
}
