// A resolver that never answers, preloaded (LD_PRELOAD) into veltrapax-cli by the lookup tests: a
// lookup of a name under ".invalid" (a domain reserved never to exist) is held for good, as by a
// DNS server that does not answer, only without end. Other names go to the C library. Nothing is
// sent anywhere. When NEVER_ANSWER_MARK names a file, a held lookup creates it first, so a test
// can tell that the program was indeed waiting on one.
#include <dlfcn.h>
#include <fcntl.h>
#include <netdb.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

bool Held(const char* node) {
  static constexpr char kDomain[] = ".invalid";
  constexpr size_t kLen = sizeof kDomain - 1;
  const size_t n = node ? std::strlen(node) : 0;
  return n > kLen && std::strcmp(node + n - kLen, kDomain) == 0;
}

}  // namespace

extern "C" int getaddrinfo(const char* node, const char* service, const addrinfo* hints,
                           addrinfo** res) {
  if (Held(node)) {
    if (const char* mark = std::getenv("NEVER_ANSWER_MARK")) {
      const int fd = ::open(mark, O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
      if (fd >= 0) ::close(fd);
    }
    for (;;) ::pause();
  }
  using Fn = int (*)(const char*, const char*, const addrinfo*, addrinfo**);
  static const Fn real = reinterpret_cast<Fn>(::dlsym(RTLD_NEXT, "getaddrinfo"));
  return real(node, service, hints, res);
}
