// The program inside tmux, a second real terminal beside libvterm: keys typed
// with send-keys, the screen read with capture-pane, a whole conversion of the
// sample logbook. Skipped with a message where tmux is not installed.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "support/logbook_records.h"
#include "support/program_run.h"

namespace lbc {
namespace {

using testing::ScratchFolder;

// Runs a command and gives what it printed; the status through `status`.
std::string output(const std::string& command, int* status = nullptr) {
  std::string text;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return text;
  char buffer[4096];
  for (std::size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    text.append(buffer, got);
  const int result = pclose(pipe);
  if (status != nullptr) *status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
  return text;
}

class Tmux {
 public:
  explicit Tmux(const ScratchFolder& folder)
      : socket_("lbc-test-" + std::to_string(getpid())), folder_(folder) {
    folder.write(".tmux.conf", "set -g remain-on-exit on\nset -g status off\n");
    int status = 0;
    output(command("-f '" + (folder.path() / ".tmux.conf").string() +
                   "' new-session -d -x 80 -y 25 -c '" + folder.path().string() + "' '" +
                   LBC_PROGRAM_PATH + "'"),
           &status);
    started_ = status == 0;
  }
  ~Tmux() { output(command("kill-server") + " 2>/dev/null"); }
  bool started() const { return started_; }

  // The pane's rows as text, or with their colours (-e).
  std::string capture(bool colours = false) const {
    return output(command(std::string("capture-pane -p") + (colours ? " -e" : "")));
  }
  // The pane's rows and the history scrolled off above them.
  std::string captureWithHistory() const { return output(command("capture-pane -p -S -")); }
  void sendKeys(const std::string& keys) const { output(command("send-keys " + keys)); }
  // Waits, polling the pane, until its program has ended.
  bool waitForExit() const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      if (output(command("display-message -p '#{pane_dead}'")).starts_with("1")) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  // The title the pane's program gave its window.
  std::string title() const { return output(command("display-message -p '#{pane_title}'")); }
  // Waits, polling the pane, until its title is `text`.
  bool waitForTitle(const std::string& text) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      if (title() == text + "\n") return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  // Waits, polling the pane, until it shows `text`.
  bool waitForText(const std::string& text) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      if (capture().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

 private:
  std::string command(const std::string& arguments) const {
    return "LANG=C.UTF-8 tmux -u -L " + socket_ + " " + arguments;
  }
  std::string socket_;
  const ScratchFolder& folder_;
  bool started_ = false;
};

TEST(Tmux, ConvertsTheSampleLogbookInATmuxPane) {
  if (output("command -v tmux").empty()) GTEST_SKIP() << "tmux is not installed";
  ScratchFolder folder;
  testing::writeExamples(folder);
  const Tmux tmux(folder);
  ASSERT_TRUE(tmux.started());

  ASSERT_TRUE(tmux.waitForText("Do You Want to Continue! Y/N <N>")) << tmux.capture();
  const std::string paneTitle = tmux.title();
  EXPECT_NE(tmux.capture().find("O S P R E Y W I N G   F L I G H T   L O G"), std::string::npos);
  // The question in its colour: the colours reach the pane as SGR sequences.
  const std::string coloured = tmux.capture(true);
  EXPECT_NE(coloured.find("\x1b["), std::string::npos) << coloured;

  tmux.sendKeys("y Enter");
  ASSERT_TRUE(tmux.waitForText("How many flight records do you want-->10000")) << tmux.capture();
  EXPECT_NE(tmux.capture().find("Conversion to Version 2.6"), std::string::npos);
  tmux.sendKeys("20 Enter");
  ASSERT_TRUE(tmux.waitForText(" 7 Flight records converted! ..... press any key"))
      << tmux.capture();
  // The progress went to the pane's title, never onto the form; the title
  // the pane had comes back at the end.
  EXPECT_TRUE(tmux.waitForTitle("logbook-convert: 7 of 7 flights, less than a minute left"))
      << tmux.title();
  EXPECT_EQ(tmux.capture().find("logbook-convert:"), std::string::npos);
  tmux.sendKeys("x");
  ASSERT_TRUE(tmux.waitForExit()) << tmux.capture();
  EXPECT_TRUE(tmux.waitForTitle(paneTitle.substr(0, paneTitle.size() - 1))) << tmux.title();
  // tmux keeps a dead pane (remain-on-exit) by scrolling its screen into the
  // history when the cursor was left at the start of a line, as it is here
  // (a plain printf 'done\n' goes the same way), so the closing screen is
  // read with the history.
  const std::string closing = tmux.captureWithHistory();
  const auto summary = closing.find("VELM.CFG file created for  20  flight records");
  ASSERT_NE(summary, std::string::npos) << closing;
  EXPECT_EQ(closing.find("Flight records converted", summary), std::string::npos) << closing;

  const std::string old = testing::examplesFile("LOGBOOK.DAT");
  const std::string expected = testing::convertedLogbook(old, 20);
  EXPECT_EQ(folder.read("LOGBOOK.DAT"), expected);
  EXPECT_EQ(folder.read("VELM.CFG"), " 20 \r\n");
  EXPECT_FALSE(folder.exists("temp.DAT"));
}

}  // namespace
}  // namespace lbc
