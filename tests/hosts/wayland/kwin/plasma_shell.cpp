// GoogleTest first: Xlib defines None, Bool and friends as macros.
#include <gtest/gtest.h>

#include "plasma_shell.h"

#include "process_cpu.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace {

// Reads the first pid the kernel lists for the parent's main thread; -1 stays when the list is
// empty or cannot be opened.
pid_t childOf(pid_t parent) {
  std::ifstream children("/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) + "/children");
  pid_t child = -1;
  children >> child;
  return child;
}

}  // namespace

pid_t startPlasmaWithWisps(KWinSession* session, std::vector<std::string> environment) {
  std::string wallpapers = session->dir + "/home/.local/share/plasma/wallpapers";
  // Only the parent folder is made first: cp -r onto a folder already there would nest the package
  // inside it.
  std::string copy = "mkdir -p '" + wallpapers + "' && cp -r '" WISPS_PLASMA_PACKAGE "' '" + wallpapers + "/" +
                     kWispsWallpaper + "'";
  if (std::system(copy.c_str()) != 0) return -1;
  // Qt 5 reads QML2_IMPORT_PATH, Qt 6 QML_IMPORT_PATH too.
  environment.push_back("QML2_IMPORT_PATH=" WISPS_QML_DIR);
  environment.push_back("QML_IMPORT_PATH=" WISPS_QML_DIR);
  if (!session->startPlasma(environment)) return -1;
  return childOf(session->plasma.pid);
}

bool useWallpaper(const KWinSession& session, const std::string& id) {
  // `id` passes unescaped through shell, GVariant and JavaScript quoting, so it must hold no
  // quotes.
  return session.run("gdbus call --session --dest org.kde.plasmashell --object-path /PlasmaShell --method "
                     "org.kde.PlasmaShell.evaluateScript \"'desktops().forEach(function(d) { "
                     "d.wallpaperPlugin = \\\"" + id + "\\\"; d.currentConfigGroup = "
                     "[\\\"Wallpaper\\\", \\\"" + id + "\\\", \\\"General\\\"]; })'\" >/dev/null") == 0;
}

bool onNormalWindows(const KWinSession& session, const std::string& change) {
  // The braces let `change` be several statements, all under the one condition.
  return session.runScript(std::string(kKWinEveryWindow) + "\n  if (window.normalWindow) { " + change + " }\n");
}

// The colon in `field` matters, as lines match by prefix: "Pss:" passes over "Pss_Anon:". "VmRSS:
// 2048 kB" gives 2.0, atof stopping at the unit.
double memoryMiB(pid_t pid, const char* file, const std::string& field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(field, 0) == 0) return std::atof(line.c_str() + field.size()) / 1024;
  return -1;
}

// Blocks for about six seconds; 2.5 means half a processor.
double cpuOverFiveSeconds(pid_t pid) {
  std::this_thread::sleep_for(std::chrono::seconds(1));
  double before = processCpuSeconds(pid);
  std::this_thread::sleep_for(std::chrono::seconds(5));
  return processCpuSeconds(pid) - before;
}
