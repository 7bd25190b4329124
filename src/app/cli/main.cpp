// veltrapax-cli: the desktop program's command-line companion for headless use and scripts.
#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

#include "app/cli/bridge_command.h"
#include "app/cli/poll_command.h"
#include "app/cli/prompt_exit.h"
#include "app/cli/scan_command.h"
#include "app/cli/query_commands.h"
#include "app/cli/write_command.h"
#include "base/terminal_text.h"
#include "base/version.h"
#include "rules/check_rule_command.h"

namespace {

// kUsage goes to stdout when help is asked for, and to stderr together with exit status 2 on a
// missing or unknown command.
const char* const kUsage =
    "usage: veltrapax-cli COMMAND [ARGS]\n"
    "commands:\n"
    "  poll FILE.qcf [--addr dec|hex|nick] [--timeout MS] [--watch MS] [--traffic[=decoded]] [--fast]\n"
    "                [--scan-delay MS] [--format table|csv|jsonl|influx] [--changes-only]\n"
    "                [--heartbeat S] [--echo on|off|auto] [--rs485 MODE] [--retries N]\n"
    "                [--open-delay MS] [--gap MS]\n"
    "                    poll the registers of a configuration file and print them\n"
    "  bridge FILE.qcf --mqtt mqtt://HOST[:PORT] [--topic-prefix P] [--retain] [--qos 0|1]\n"
    "                [--allow-writes] [options]\n"
    "                    poll a configuration file and publish its registers to an MQTT broker\n"
    "  write DEVICE --id N --addr A [--type TYPE] [--fc F] [options] [--] VALUE\n"
    "                    write one value to a slave and wait for its answer\n"
    "  scan DEVICE [--ids 1-247] [--bauds B,...] [--parity N,E,O] [--stop 1,2] [options]\n"
    "                    find the slaves on a line and the line setting they answer at\n"
    "  ident DEVICE --id N [--category C] [--object ID] [options]\n"
    "                    read a slave's identity (43/14, or 17) as name: value lines\n"
    "  diag DEVICE --id N [--sub S] [--data HEX] [options]\n"
    "                    a diagnostics sub-function (8): loopback, restart, counters\n"
    "  mask-write DEVICE --id N --addr A --and M --or M [options]\n"
    "                    change bits of a holding register (22)\n"
    "  rw DEVICE --id N --read A:Q --write A [options] -- VALUES...\n"
    "                    write registers and read registers in one request (23)\n"
    "  raw DEVICE --id N --fc F [--data HEX] [options]\n"
    "                    send any function of the table, print the answer's PDU in hex\n"
    "  check-rule FILE   compile a rule script, run it once against test values, report\n"
    "  --help            this text; COMMAND --help for a command's own\n"
    "  --version         the program's version\n";

// Runs the command named first in args; returns the exit status.
int Run(QStringList args) {
  // Calling with no command at all is a usage error: the usage goes to stderr and the status is 2.
  if (args.isEmpty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  // Taking the command off the list means each command's Main receives only its own arguments.
  const QString command = args.takeFirst();
  // Top-level help accepts three spellings, prints to stdout and exits with 0.
  if (command == "--help" || command == "-h" || command == "help") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (command == "--version") {
    std::printf("veltrapax-cli %s\n", vx::kVersion);
    return 0;
  }
  // Commands match exactly and are case-sensitive; the first match runs, and its return value
  // becomes the process exit status.
  if (command == "poll") return vx::PollMain(args);
  if (command == "bridge") return vx::BridgeMain(args);
  if (command == "check-rule") return vx::CheckRuleMain(args);
  if (command == "write") return vx::WriteMain(args);
  if (command == "scan") return vx::ScanMain(args);
  if (command == "ident") return vx::IdentMain(args);
  if (command == "diag") return vx::DiagMain(args);
  if (command == "mask-write") return vx::MaskWriteMain(args);
  if (command == "rw") return vx::ReadWriteMain(args);
  if (command == "raw") return vx::RawMain(args);
  // The unknown name is escaped before printing, so control characters in it cannot act on the
  // terminal.
  std::fprintf(stderr, "veltrapax-cli: unknown command \"%s\"\n%s",
               vx::EscapeForTerminal(command).toUtf8().constData(), kUsage);
  return 2;
}

}  // namespace

// The application object exists before Run, because the commands need a QCoreApplication.
// arguments().mid(1) drops the program name, so Run sees the command first.
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // A command is done once it has printed its result: a host-name lookup of a network port still
  // running in Qt's threads must not hold the exit.
  return vx::LeavePromptly(Run(QCoreApplication::arguments().mid(1)));
}
