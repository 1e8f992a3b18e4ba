// Start-up benchmark: the time from just before fork() to the X server's map
// of a program's first window, and the program's peak memory (VmHWM) by
// then, for the game and the two floor programs, in interleaved rounds.
//
// It is an X client of its own: it asks the X server for the map
// notifications of the root window's children and takes the first map of a
// top-level window with the expected title as the end point, so nothing in
// the measured program has to cooperate. Run it under a private X server:
//
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/tarnwick_bench_startup
//       --rounds 15 --game build/sourcecode/ui/tarnwick
//       --floor-a build/bench/tarnwick_floor_a --floor-b build/bench/tarnwick_floor_b
//       --shipped <source folder with data/, tk-audio/, manual/>
//
// Every program runs in a fresh working folder under /tmp with SDL's dummy
// audio driver and the xcb platform; the game gets links to the shipped
// folders and a per-user cache folder that the untimed first round fills,
// as a player's second start finds it (--cold renders every round afresh).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Program {
  std::string label;
  std::string path;
  // The caption of the window whose map ends the measurement; empty: the
  // first window mapped (a floor program maps one and quits at once, so its
  // caption may be gone before it can be asked for).
  std::string title;
  bool game = false;
  std::vector<double> ms = {}, mb = {};
};

double NowMs() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// VmHWM of a running process in MB; -1 when it is gone.
double PeakMb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
  return -1;
}

std::string WindowTitle(xcb_connection_t* c, xcb_window_t w, xcb_atom_t netName, xcb_atom_t utf8) {
  for (xcb_atom_t property : {netName, xcb_atom_t{XCB_ATOM_WM_NAME}}) {
    const xcb_atom_t type = property == netName ? utf8 : xcb_atom_t{XCB_ATOM_STRING};
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, property, type, 0, 256), nullptr);
    if (!reply) continue;
    std::string title(static_cast<const char*>(xcb_get_property_value(reply)),
                      static_cast<std::size_t>(xcb_get_property_value_length(reply)));
    std::free(reply);
    if (!title.empty()) return title;
  }
  return {};
}

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
  xcb_intern_atom_reply_t* reply =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
  const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  std::free(reply);
  return atom;
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void PrepareFolder(const Program& p, const fs::path& folder, const fs::path& shipped) {
  fs::create_directories(folder / "runtime");
  fs::permissions(folder / "runtime", fs::perms::owner_all, fs::perm_options::replace);
  if (!p.game) return;
  for (const char* name : {"data", "tk-audio", "manual"}) {
    std::error_code ec;
    fs::create_directory_symlink(shipped / name, folder / name, ec);
  }
}

// Runs one program once; false when its window did not appear in time.
bool RunOnce(xcb_connection_t* c, xcb_atom_t netName, xcb_atom_t utf8, Program& p, const fs::path& folder,
             const fs::path& cache, bool record) {
  // Events left over from the previous program (its unmaps) are dropped.
  while (xcb_generic_event_t* e = xcb_poll_for_event(c)) std::free(e);
  const double t0 = NowMs();
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    if (chdir(folder.c_str()) != 0) _exit(126);
    setenv("XDG_RUNTIME_DIR", (folder / "runtime").c_str(), 1);
    setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    const int devnull = open("/dev/null", O_RDWR);
    if (devnull >= 0) {
      dup2(devnull, 1);
      dup2(devnull, 2);
    }
    execl(p.path.c_str(), p.path.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  double mapped = -1, peak = -1;
  bool exited = false;
  const int fd = xcb_get_file_descriptor(c);
  const double deadline = t0 + 20000;
  while (mapped < 0 && NowMs() < deadline) {
    xcb_generic_event_t* e = xcb_poll_for_event(c);
    if (!e) {
      if (xcb_connection_has_error(c)) break;
      pollfd pfd{fd, POLLIN, 0};
      poll(&pfd, 1, 50);
      // Ended (not reaped: its figures stay for wait4)? Its map may still
      // be on the way: one more look at the events first.
      siginfo_t info{};
      if (!exited && waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid)
        exited = true;
      else if (exited)
        break;
      continue;
    }
    if ((e->response_type & 0x7f) == XCB_MAP_NOTIFY) {
      const double at = NowMs();
      const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(e);
      if (p.title.empty() || WindowTitle(c, map->window, netName, utf8) == p.title) {
        mapped = at - t0;
        peak = PeakMb(pid);
      }
    }
    std::free(e);
  }
  rusage usage{};
  if (!exited) kill(pid, SIGKILL);
  int status = 0;
  wait4(pid, &status, 0, &usage);
  if (mapped < 0) {
    std::fprintf(stderr, "%s: no window \"%s\" mapped (%s)\n", p.label.c_str(), p.title.c_str(),
                 exited ? "it ended" : "not within 20 s");
    return false;
  }
  // A floor that quit at once: its peak is the whole run's, a little later.
  if (peak < 0) peak = static_cast<double>(usage.ru_maxrss) / 1024.0;
  if (record) {
    p.ms.push_back(mapped);
    p.mb.push_back(peak);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 15;
  bool cold = false;
  std::vector<Program> programs;
  fs::path shipped = fs::current_path();
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "%s needs a value\n", a.c_str());
        std::exit(2);
      }
      return argv[++i];
    };
    auto program = [&] { return fs::absolute(value()).string(); };
    if (a == "--rounds") rounds = std::max(1, std::atoi(value().c_str()));
    else if (a == "--floor-a") programs.push_back({"floor A", program(), ""});
    else if (a == "--floor-b") programs.push_back({"floor B", program(), ""});
    else if (a == "--game") programs.push_back({"Tarnwick", program(), "New game", true});
    else if (a == "--game-before") programs.push_back({"before", program(), "New game", true});  // an older build
    else if (a == "--shipped") shipped = fs::absolute(value());
    else if (a == "--cold") cold = true;
    else {
      std::fprintf(stderr, "unknown argument %s\n", a.c_str());
      return 2;
    }
  }
  if (programs.empty()) {
    std::fprintf(stderr,
                 "usage: %s [--rounds N] [--cold] --floor-a P --floor-b P --game P [--game-before P] --shipped DIR\n",
                 argv[0]);
    return 2;
  }
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c)) {
    std::fprintf(stderr, "no X server (run under xvfb-run -a)\n");
    return 2;
  }
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_change_window_attributes(c, screen->root, XCB_CW_EVENT_MASK, &mask);
  xcb_flush(c);
  const xcb_atom_t netName = Atom(c, "_NET_WM_NAME"), utf8 = Atom(c, "UTF8_STRING");

  char pattern[] = "/tmp/tarnwick-startup-XXXXXX";
  if (!mkdtemp(pattern)) return 2;
  const fs::path base = pattern;
  bool ok = true;
  for (int round = 0; round <= rounds && ok; ++round) {
    for (std::size_t k = 0; k < programs.size() && ok; ++k) {
      Program& p = programs[k];
      const fs::path folder = base / ("run-" + std::to_string(round) + "-" + std::to_string(k));
      const fs::path cache = cold ? folder / "cache" : base / ("cache-" + std::to_string(k));
      PrepareFolder(p, folder, shipped);
      // Round 0 warms the system's file cache and the per-user picture cache.
      ok = RunOnce(c, netName, utf8, p, folder, cache, round > 0);
      std::error_code ec;
      fs::remove_all(folder, ec);
    }
  }
  std::error_code ec;
  fs::remove_all(base, ec);
  xcb_disconnect(c);
  if (!ok) return 1;

  const Program* floorB = nullptr;
  for (const Program& p : programs)
    if (p.label == "floor B") floorB = &p;
  std::printf("%d interleaved rounds, medians (%s picture cache)\n", rounds, cold ? "cold" : "warm");
  std::printf("%-10s %12s %14s\n", "program", "mapped (ms)", "peak VmHWM (MB)");
  for (const Program& p : programs) {
    std::printf("%-10s %12.1f %14.1f", p.label.c_str(), Median(p.ms), Median(p.mb));
    if (floorB && &p != floorB)
      std::printf("   %.2f x B, %.2f x B", Median(p.ms) / Median(floorB->ms), Median(p.mb) / Median(floorB->mb));
    std::printf("\n");
  }
  return 0;
}
