// The window program without a display: a clear one-line message that
// names the headless recorder, and its own exit status.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>

namespace {

TEST(Window, WithoutADisplayItSaysSoAndPointsToTheRecorder) {
  const std::string command = std::string("env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER ") + VEXIL_DATA_DIR +
                              "/vexil97 -nosound 2>&1";
  std::FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  std::array<char, 256> buf{};
  while (std::fgets(buf.data(), static_cast<int>(buf.size()), pipe)) output += buf.data();
  const int status = pclose(pipe);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3);
  EXPECT_NE(output.find("vexil97: no display to open a window on"), std::string::npos) << output;
  EXPECT_NE(output.find("vexil97-record"), std::string::npos);
}

}  // namespace
