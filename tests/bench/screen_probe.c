/* Benchmark helper, not a test: watches the X screen until the page's logo
 * shows and prints the CLOCK_MONOTONIC time (in seconds) of the first grab
 * that showed it, so exec -> first painted page is measured the same way for
 * every program on the screen.
 *
 *   screen_probe [timeout-seconds]
 *
 * Prints "ready" once connected, then "painted <seconds>" (or "timeout").
 * The logo counts as shown when enough pixels have its red: its letters
 * cover several thousand pixels at the page's size, while nothing else the
 * page paints first (the spinner's arc, the dark red background) comes near.
 */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static double now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

static long logo_pixels(XImage* image) {
  long count = 0;
  for (int y = 0; y < image->height; ++y) {
    const unsigned char* row = (const unsigned char*)image->data + (long)y * image->bytes_per_line;
    for (int x = 0; x < image->width; ++x) {
      /* 24-bit depth in 32-bit pixels, little-endian: B, G, R, unused. */
      const unsigned b = row[4 * x], g = row[4 * x + 1], r = row[4 * x + 2];
      if (r >= 110 && r > 3 * g && r > 3 * b) ++count;
    }
  }
  return count;
}

int main(int argc, char** argv) {
  const double timeout = argc > 1 ? atof(argv[1]) : 30.0;
  const long needed = argc > 2 ? atol(argv[2]) : 1500;
  Display* display = XOpenDisplay(NULL);
  if (display == NULL) {
    fprintf(stderr, "screen_probe: no display\n");
    return 2;
  }
  const Window root = DefaultRootWindow(display);
  XWindowAttributes attrs;
  XGetWindowAttributes(display, root, &attrs);
  if (attrs.depth != 24) {
    fprintf(stderr, "screen_probe: the screen must be 24-bit\n");
    return 2;
  }
  printf("ready\n");
  fflush(stdout);
  const double start = now();
  while (now() - start < timeout) {
    const double at = now();
    XImage* image = XGetImage(display, root, 0, 0, (unsigned)attrs.width, (unsigned)attrs.height, AllPlanes, ZPixmap);
    if (image != NULL) {
      const long count = logo_pixels(image);
      XDestroyImage(image);
      if (count >= needed) {
        printf("painted %.6f %ld\n", at, count);
        return 0;
      }
    }
    const struct timespec pause = {0, 4 * 1000 * 1000};
    nanosleep(&pause, NULL);
  }
  printf("timeout\n");
  return 1;
}
