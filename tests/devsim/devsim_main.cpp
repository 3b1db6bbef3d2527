// imvara-devsim: the simulated device on its own, for trying the program by hand without a scanner.
//
//   imvara-devsim --personality newer-imager --link /tmp/imvara-scanner
//   IMVARA_EXTRA_PORTS=/tmp/imvara-scanner ./run.sh
//
// The device lives on the master side of a pseudo-terminal; --link makes a symbolic link to the slave side so the
// program can be given a fixed port name. SIGUSR1 pulls the cable (the line hangs up), SIGUSR2 plugs a fresh device
// of the same personality in again behind the same link, SIGURG makes the device fall silent (it hears but answers
// nothing) and, sent again, answer again. SIGINT or SIGTERM ends the device and removes the link.
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "tests/devsim/device_simulator.h"
#include "tests/devsim/personalities.h"

namespace {

// Parse fills this once and PlugIn reads it again for each device, so a replacement plugged in by
// SIGUSR2 gets the same settings as the first. An empty link means that no symbolic link is made.
struct Options {
  std::string personality = "newer-imager";
  std::string link;
  // Left empty, the rate of the personality's own default line stays in force.
  std::optional<std::uint32_t> baud;
  std::vector<std::string> scanners{"Scanner1", "Scanner2"};
  bool quiet = false;
  // The cordless base's tables and their faults.
  bool distinctTables = false;
  bool unacknowledgedTables = false;
  // Optional because 0 is a valid count: it loses the very first answer, while empty loses none.
  std::optional<int> loseTableCount;
};

using Factory = std::function<std::shared_ptr<devsim::MenuDevice>(const Options&)>;

// The one list of names: Parse checks against it, Usage prints it and PlugIn creates from it, so a
// new entry here is enough to offer a personality. It holds factories, not devices, so that each
// plug-in starts with a new object and no state left from the last one.
const std::map<std::string, Factory>& Personalities() {
  static const std::map<std::string, Factory> table = {
      {"linear-scanner", [](const Options&) { return std::make_shared<devsim::LinearScanner>(); }},
      {"older-imager", [](const Options&) { return std::make_shared<devsim::OlderImager>(); }},
      {"newer-imager", [](const Options&) { return std::make_shared<devsim::NewerImager>(); }},
      {"newer-imager-boot", [](const Options&) { return std::make_shared<devsim::NewerImagerInBootMode>(); }},
      {"cordless-base",
       [](const Options& o) {
         auto base = std::make_shared<devsim::CordlessBase>(o.scanners);
         if (o.distinctTables) base->MakeTablesDistinct();
         // The option names the deviation while the setter takes the normal behaviour, hence the
         // negation.
         base->SetTableSelectionAcknowledged(!o.unacknowledgedTables);
         if (o.loseTableCount) base->LoseTableCountAnswer(*o.loseTableCount);
         return base;
       }},
  };
  return table;
}

void Usage(std::FILE* out) {
  std::fprintf(out,
               "usage: imvara-devsim [--personality NAME] [--link PATH] [--baud RATE] [--scanners A,B,...] [--quiet]\n"
               "                     [--distinct-tables] [--unacknowledged-tables] [--lose-table-count N]\n"
               "  --personality  one of:");
  for (const auto& [name, factory] : Personalities()) std::fprintf(out, " %s", name.c_str());
  std::fprintf(out,
               "\n                 (default newer-imager)\n"
               "  --link PATH    symbolic link to the device's port, replaced if it exists\n"
               "  --baud RATE    the rate the device answers at (default: the product's own)\n"
               "  --scanners     names of the scanners linked to the cordless base (default Scanner1,Scanner2)\n"
               "  --quiet        print only the port\n"
               "  --distinct-tables      the cordless base's tables after the first hold values of their own\n"
               "  --unacknowledged-tables  the cordless base answers table selections without a status byte\n"
               "  --lose-table-count N   the cordless base leaves the table-count question after N answered ones\n"
               "                         unanswered, once (1: the program's own count after its identification)\n"
               "signals: USR1 pulls the cable, USR2 plugs a new device in behind the same link, URG makes it fall\n"
               "         silent or answer again, INT/TERM end\n");
}

// Empty pieces are skipped: "A,,B," gives A and B, and an empty text gives an empty list.
std::vector<std::string> SplitComma(const std::string& text) {
  std::vector<std::string> parts;
  std::string::size_type start = 0;
  // The bound includes text.size() because a trailing comma leaves start there. find() accepts
  // that position and returns npos, end equals start, so nothing is added and the loop ends.
  while (start <= text.size()) {
    const auto comma = text.find(',', start);
    const auto end = comma == std::string::npos ? text.size() : comma;
    if (end > start) parts.push_back(text.substr(start, end - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return parts;
}

// Prints the reason and returns empty on a bad argument; main then adds the usage text and exits
// with 2. An option given twice keeps its last value.
std::optional<Options> Parse(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Moves i on to the value, so the loop does not read it again as an option. Call it at most
    // once per option, since a second call would take the next argument too.
    auto value = [&]() -> std::optional<std::string> {
      if (i + 1 >= argc) return std::nullopt;
      return std::string(argv[++i]);
    };
    if (arg == "--help" || arg == "-h") {
      Usage(stdout);
      std::exit(0);
    } else if (arg == "--quiet") {
      options.quiet = true;
    } else if (arg == "--distinct-tables") {
      options.distinctTables = true;
    } else if (arg == "--unacknowledged-tables") {
      options.unacknowledgedTables = true;
    } else if (arg == "--lose-table-count") {
      const auto v = value();
      char* end = nullptr;
      // Without a value end stays null, so the check below must test v before it looks at *end.
      // "3x" stops at the x and is refused, and an overflowing number comes back as LONG_MAX,
      // above the limit of 1000.
      const long after = v ? std::strtol(v->c_str(), &end, 10) : -1;
      if (!v || end == v->c_str() || *end != '\0' || after < 0 || after > 1000) {
        std::fprintf(stderr, "imvara-devsim: --lose-table-count needs a count from 0\n");
        return std::nullopt;
      }
      options.loseTableCount = static_cast<int>(after);
    } else if (arg == "--personality" || arg == "--link" || arg == "--baud" || arg == "--scanners") {
      const auto v = value();
      if (!v) {
        std::fprintf(stderr, "imvara-devsim: %s needs a value\n", arg.c_str());
        return std::nullopt;
      }
      if (arg == "--personality") {
        options.personality = *v;
      } else if (arg == "--link") {
        options.link = *v;
      } else if (arg == "--scanners") {
        options.scanners = SplitComma(*v);
      } else {
        char* end = nullptr;
        // strtoul sets errno on overflow but does not reset it on success, so an error left from
        // earlier would refuse a good rate. A text of "-1" wraps to the largest unsigned long and
        // fails the upper limit.
        errno = 0;
        const unsigned long rate = std::strtoul(v->c_str(), &end, 10);
        if (errno != 0 || end == v->c_str() || *end != '\0' || rate == 0 || rate > 4000000) {
          std::fprintf(stderr, "imvara-devsim: %s is no baud rate\n", v->c_str());
          return std::nullopt;
        }
        options.baud = static_cast<std::uint32_t>(rate);
      }
    } else {
      std::fprintf(stderr, "imvara-devsim: unknown argument %s\n", arg.c_str());
      return std::nullopt;
    }
  }
  // Checked here so that the at() lookup in PlugIn cannot fail on the name.
  if (Personalities().count(options.personality) == 0) {
    std::fprintf(stderr, "imvara-devsim: unknown personality %s\n", options.personality.c_str());
    return std::nullopt;
  }
  return options;
}

// One plugged-in device: the simulator with its personality, reachable through the link.
struct Plugged {
  std::unique_ptr<devsim::DeviceSimulator> sim;
};

// Returns true without doing anything for an empty link. On failure it prints the cause and an
// existing link keeps its old target.
bool PointLink(const std::string& link, const std::string& target) {
  if (link.empty()) return true;
  std::error_code ec;
  const std::filesystem::path path(link);
  // Replace the link in one step so the program never sees the name missing.
  const std::filesystem::path temp = path.string() + ".new";
  // A leftover temporary name would make create_symlink fail. The result of this removal does not
  // matter, because the next call sets ec anew.
  std::filesystem::remove(temp, ec);
  std::filesystem::create_symlink(target, temp, ec);
  if (ec) {
    std::fprintf(stderr, "imvara-devsim: cannot link %s: %s\n", link.c_str(), ec.message().c_str());
    return false;
  }
  std::filesystem::rename(temp, path, ec);
  if (ec) {
    // The message must be printed before the clean-up, which overwrites ec.
    std::fprintf(stderr, "imvara-devsim: cannot link %s: %s\n", link.c_str(), ec.message().c_str());
    std::filesystem::remove(temp, ec);
    return false;
  }
  return true;
}

// Builds the device first and publishes it last: the link moves only once the personality is in
// place, so a program opening the fixed name finds a device that can answer. An exception or a
// failed link ends in an empty result, and the half-built device is destroyed on the way out.
std::optional<Plugged> PlugIn(const Options& options) {
  try {
    auto personality = Personalities().at(options.personality)(options);
    devsim::LineSettings line = personality->DefaultLine();
    // Replaces only the rate; stop bits and the rest stay as the personality has them.
    if (options.baud) line.baud = *options.baud;
    Plugged plugged;
    plugged.sim = std::make_unique<devsim::DeviceSimulator>(line);
    plugged.sim->SetPersonality(personality);
    if (!PointLink(options.link, plugged.sim->SlavePath())) return std::nullopt;
    if (options.quiet) {
      std::printf("%s\n", options.link.empty() ? plugged.sim->SlavePath().c_str() : options.link.c_str());
    } else {
      std::printf("%s on %s at %s%s%s\n", personality->Name().c_str(), plugged.sim->SlavePath().c_str(),
                  line.ToString().c_str(), options.link.empty() ? "" : ", linked as ", options.link.c_str());
    }
    // Output to a pipe or file is buffered in full, so a script waiting for the port name would
    // otherwise not see it.
    std::fflush(stdout);
    return plugged;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "imvara-devsim: %s\n", e.what());
    return std::nullopt;
  }
}

}  // namespace

int main(int argc, char** argv) {
  const auto options = Parse(argc, argv);
  if (!options) {
    Usage(stderr);
    return 2;
  }

  sigset_t signals;
  sigemptyset(&signals);
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGUSR1, SIGUSR2, SIGURG}) sigaddset(&signals, s);
  // Must come before PlugIn: the device thread inherits this mask. With the signals unblocked
  // there, SIGUSR1 would be delivered to that thread and end the process by default instead of
  // reaching the signalfd.
  if (sigprocmask(SIG_BLOCK, &signals, nullptr) != 0) return 1;
  const int sfd = signalfd(-1, &signals, SFD_CLOEXEC);
  if (sfd < 0) {
    std::perror("imvara-devsim: signalfd");
    return 1;
  }

  auto plugged = PlugIn(*options);
  if (!plugged) return 1;

  int status = 0;
  bool silent = false;
  for (;;) {
    pollfd pfd{sfd, POLLIN, 0};
    if (poll(&pfd, 1, -1) < 0) {
      if (errno == EINTR) continue;
      status = 1;
      break;
    }
    signalfd_siginfo info{};
    // Each read takes one signal record; anything else goes back to poll. Equal signals that are
    // still pending merge, so two quick SIGURG may toggle only once.
    if (read(sfd, &info, sizeof info) != static_cast<ssize_t>(sizeof info)) continue;
    if (info.ssi_signo == SIGUSR1) {
      if (plugged && plugged->sim && !plugged->sim->IsHungUp()) {
        plugged->sim->HangUp();
        if (!options->quiet) std::printf("cable pulled\n");
        std::fflush(stdout);
      }
    } else if (info.ssi_signo == SIGURG) {
      if (plugged && plugged->sim) {
        silent = !silent;
        if (silent) {
          // Always() keeps the fault armed; without it only one answer would be swallowed.
          plugged->sim->Faults().Arm(devsim::Fault::Silence().Always());
        } else {
          plugged->sim->Faults().Clear();
        }
        if (!options->quiet) std::printf(silent ? "silent\n" : "answering\n");
        std::fflush(stdout);
      }
    } else if (info.ssi_signo == SIGUSR2) {
      // The new device starts with no fault armed, so the toggle has to start over as well.
      silent = false;
      // Ends the old device before its successor exists. Until PlugIn moves the link, the link
      // still names the old port.
      plugged.reset();
      plugged = PlugIn(*options);
      if (!plugged) {
        status = 1;
        break;
      }
    } else {
      // SIGINT, SIGTERM and SIGHUP are what remains of the blocked set.
      break;
    }
  }

  // Also reached after a failed replacement. plugged is then already empty, but the link may still
  // name the old port and has to go.
  plugged.reset();
  if (!options->link.empty()) {
    std::error_code ec;
    std::filesystem::remove(options->link, ec);
  }
  close(sfd);
  return status;
}
