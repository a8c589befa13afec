/*
 * What umockdev's own preload library lacks for a program that hands libusb an open device node, as on Android.
 * Each function passes the call on to its twin with or without "64", which is the same on a 64-bit system.
 */

#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

/* The path by which programs know the simulated node that is open as `descriptor`; null for any other file. */
static const char* node_of(int descriptor, char target[PATH_MAX]) {
  const int saved_errno = errno;
  char link[32];
  snprintf(link, sizeof link, "/proc/self/fd/%d", descriptor);
  const ssize_t length = readlink(link, target, PATH_MAX - 1);
  target[length > 0 ? length : 0] = '\0';
  errno = saved_errno;
  return strstr(target, "/dev/bus/usb/");
}

/* umockdev knows a node only by the descriptor that opened it, so a copy has to be opened anew. */
int fcntl64(int descriptor, int command, ...) {
  va_list rest;
  va_start(rest, command);
  void* argument = va_arg(rest, void*);
  va_end(rest);
  char target[PATH_MAX];
  const char* node = command == F_DUPFD_CLOEXEC ? node_of(descriptor, target) : NULL;
  return node ? open(node, O_RDWR | O_CLOEXEC) : fcntl(descriptor, command, argument);
}

/* libusb rewinds a node before it reads the descriptors, which a FIFO would refuse. */
off_t lseek(int descriptor, off_t offset, int whence) {
  const off_t result = lseek64(descriptor, offset, whence);
  char target[PATH_MAX];
  return result < 0 && errno == ESPIPE && node_of(descriptor, target) ? 0 : result;
}
