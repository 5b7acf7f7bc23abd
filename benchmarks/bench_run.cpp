// Runs one program the way a user would for a benchmark, and measures it:
// wall time, CPU time and peak resident memory of the whole run, the bytes it
// wrote, and the CPU time over the wall time of a window of the run marked
// by two texts of its output, and of a hold while it waits for the last key.
//
//   bench-run [--pty] [--think SECONDS] [--step TEXT KEYS]... [--window A B]
//             [--hold SECONDS] [--smaps FILE] [--last K] -- PROGRAM ARGS
//
// Each step types its keys once its text has been seen in the output (the
// program may throw away keys typed before it is ready); keys take \r and \n
// escapes. With --think the first step's keys come that long after its text,
// as a person reads the title screen before answering, and the wait is not
// counted in the wall time (the program only waits for the key meanwhile).
// The last key is typed after the window and the hold; --smaps copies the
// program's memory map with its resident sizes to FILE at the end of the
// hold. With --pty the program runs on an 80x25 pseudo-terminal; without it,
// on pipes. Prints one line of name=value.
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

std::string unescape(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      const char next = text[++i];
      out += next == 'r' ? '\r' : next == 'n' ? '\n' : next;
    } else {
      out += text[i];
    }
  }
  return out;
}

// The child's CPU time so far, in seconds, from /proc.
double cpuSeconds(pid_t child) {
  std::ifstream stat("/proc/" + std::to_string(child) + "/stat");
  std::string line;
  std::getline(stat, line);
  std::istringstream fields(line.substr(line.rfind(')') + 2));
  std::string field;
  double ticks = 0;
  for (int index = 3; fields >> field; ++index) {
    if (index == 14 || index == 15) ticks += std::stod(field);
    if (index == 15) break;
  }
  return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  bool pty = false;
  std::vector<std::pair<std::string, std::string>> steps;
  std::string last, windowStart, windowEnd;
  double hold = 0, think = 0;
  std::string smaps;
  int first = 1;
  for (; first < argc && std::string(argv[first]) != "--"; ++first) {
    const std::string option = argv[first];
    if (option == "--pty")
      pty = true;
    else if (option == "--step") {
      steps.emplace_back(argv[first + 1], unescape(argv[first + 2]));
      first += 2;
    } else if (option == "--last")
      last = unescape(argv[++first]);
    else if (option == "--hold")
      hold = std::atof(argv[++first]);
    else if (option == "--think")
      think = std::atof(argv[++first]);
    else if (option == "--smaps")
      smaps = argv[++first];
    else if (option == "--window") {
      windowStart = argv[++first];
      windowEnd = argv[++first];
    }
  }
  if (first + 1 >= argc) {
    std::fprintf(stderr, "usage: bench-run [options] -- PROGRAM ARGS\n");
    return 2;
  }
  char** command = argv + first + 1;

  int input = -1, output = -1;
  pid_t child = -1;
  const auto start = Clock::now();
  if (pty) {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    int master = -1;
    child = forkpty(&master, nullptr, nullptr, &size);
    if (child == 0) {
      setenv("TERM", "xterm-256color", 1);
      setenv("LANG", "C.UTF-8", 1);  // a terminal that shows every glyph
      unsetenv("LC_ALL");
      execvp(command[0], command);
      _exit(127);
    }
    input = output = master;
  } else {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return 1;
    child = fork();
    if (child == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      close(in[1]);
      close(out[0]);
      execvp(command[0], command);
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    input = in[1];
    output = out[0];
  }
  std::string seen, stepSeen;
  std::size_t step = 0;
  std::size_t bytes = 0;
  double windowWall = -1, windowCpu = -1, holdCpu = -1;
  Clock::time_point windowBegan{};
  double windowCpuBegan = 0;
  bool inWindow = false, windowDone = windowStart.empty(), lastSent = false;
  for (;;) {
    pollfd ready{output, POLLIN, 0};
    if (poll(&ready, 1, 100) > 0) {
      char buffer[65536];
      const ssize_t got = read(output, buffer, sizeof buffer);
      if (got <= 0) break;
      bytes += static_cast<std::size_t>(got);
      seen.append(buffer, static_cast<std::size_t>(got));
      if (seen.size() > 4096) seen.erase(0, seen.size() - 4096);
      stepSeen.append(buffer, static_cast<std::size_t>(got));
      if (stepSeen.size() > 4096) stepSeen.erase(0, stepSeen.size() - 4096);
    }
    if (step < steps.size() && stepSeen.find(steps[step].first) != std::string::npos) {
      if (step == 0 && think > 0) usleep(static_cast<useconds_t>(think * 1e6));
      const std::string& keys = steps[step].second;
      if (write(input, keys.data(), keys.size()) < 0) break;
      stepSeen.clear();
      ++step;
    }
    if (!windowDone && !inWindow && seen.find(windowStart) != std::string::npos) {
      inWindow = true;
      windowBegan = Clock::now();
      windowCpuBegan = cpuSeconds(child);
      seen.clear();
    }
    if (inWindow && seen.find(windowEnd) != std::string::npos) {
      windowWall = since(windowBegan);
      windowCpu = cpuSeconds(child) - windowCpuBegan;
      inWindow = false;
      windowDone = true;
    }
    if (windowDone && step == steps.size() && !lastSent && !last.empty()) {
      if (hold > 0) {
        const double before = cpuSeconds(child);
        usleep(static_cast<useconds_t>(hold * 1e6));
        holdCpu = cpuSeconds(child) - before;
        if (!smaps.empty()) {
          std::ifstream map("/proc/" + std::to_string(child) + "/smaps");
          std::ofstream(smaps) << map.rdbuf();
        }
      }
      if (write(input, last.data(), last.size()) < 0) break;
      lastSent = true;
      if (!pty) close(input);
    }
    int status = 0;
    if (waitpid(child, &status, WNOHANG) == child) {
      child = -1;
      break;
    }
  }
  int status = 0;
  if (child > 0) waitpid(child, &status, 0);
  const double wall = since(start) - think;
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  const auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  const double user = seconds(usage.ru_utime), sys = seconds(usage.ru_stime);
  std::printf(
      "wall=%.4f cpu=%.4f user=%.4f sys=%.4f maxrss_kb=%ld bytes=%zu window_wall=%.4f "
      "window_cpu=%.4f hold=%.2f hold_cpu=%.4f\n",
      wall, user + sys, user, sys, usage.ru_maxrss, bytes, windowWall, windowCpu, hold, holdCpu);
  return 0;
}
