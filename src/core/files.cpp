#include "core/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

int OpenRegularFile(const std::string& path, int64_t& size, std::string& reason) {
  // Without O_NONBLOCK, opening a FIFO waits for a writer.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    reason = "cannot open file";
    return -1;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    reason = "not a regular file";
    return -1;
  }
  // Reads of a regular file never wait; plain blocking reads keep the loops simple.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  size = static_cast<int64_t>(st.st_size);
  return fd;
}

std::string ReadRegularFile(const std::string& path, int64_t maxBytes, std::string& bytes) {
  int64_t size = 0;
  std::string reason;
  const int fd = OpenRegularFile(path, size, reason);
  if (fd < 0) return reason;
  if (size > maxBytes) {
    close(fd);
    return "file too large";
  }
  std::string data;
  data.reserve(static_cast<size_t>(size));
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      close(fd);
      return "cannot read file";
    }
    if (n == 0) break;
    data.append(buffer, static_cast<size_t>(n));
    // The file may grow while it is read.
    if (static_cast<int64_t>(data.size()) > maxBytes) {
      close(fd);
      return "file too large";
    }
  }
  close(fd);
  bytes.swap(data);
  return "";
}
