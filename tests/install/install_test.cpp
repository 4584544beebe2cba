// The installed programs: what `cmake --install` puts under a prefix, and
// that the installed program runs on a site from any directory.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "app/settings.h"
#include "tests/install/elf_sections.h"
#include "tests/tools/site_tools.h"
#include "tests/tools/test_tools.h"

namespace {

using test_tools::Exists;
using test_tools::ListSection;
using test_tools::ReadFile;
using test_tools::RunOptions;
using test_tools::RunResult;
using test_tools::TempDir;

// Installs this build tree under `prefix` with the cmake that configured it.
void Install(const std::string& prefix) {
  RunOptions options;
  // An inherited staging directory would put the files elsewhere.
  options.unset = {"DESTDIR"};
  const RunResult result = test_tools::Run(
      {TALLYUP_CMAKE_COMMAND, "--install", TALLYUP_BINARY_DIR, "--prefix", prefix}, options);
  ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
}

// A copy of the bundled example site.
void CopyExampleSite(const std::string& to) {
  std::filesystem::copy(test_tools::SourceDir() + "/examples/site", to,
                        std::filesystem::copy_options::recursive);
}

// The interpreter is the one beside the program, not one named outside.
RunResult RunInstalled(const std::string& program, const std::string& site) {
  RunOptions options;
  options.cwd = site;
  options.unset = {"COMSPEC"};
  options.fastClock = true;
  return test_tools::Run({program, "index"}, options);
}

const std::vector<std::string> kExampleList = {
    "<LI>Utilities: 6 files</LI>",
    "<LI>Games: 4 archives</LI>",
    "<P>All files on line: 10 </P>",
};

// A section that only a program that was not stripped has, or the
// compiler's .comment, which strip leaves.
bool CarriesSymbolsOrDebugInformation(const std::string& program) {
  const std::vector<std::string> names = install_test::ElfSectionNames(program);
  EXPECT_FALSE(names.empty()) << program << " is no ELF file";
  return std::any_of(names.begin(), names.end(), [](const std::string& name) {
    return name == ".symtab" || name == ".comment" || name.starts_with(".debug");
  });
}

// A file compressed as Debian compresses documentation: gzip -9n, without
// the file's name or time in its header. Gives the text it holds.
std::string Decompressed(const std::string& path) {
  const std::string bytes = ReadFile(path);
  EXPECT_GE(bytes.size(), 10u) << path;
  if (bytes.size() < 10) return "";
  EXPECT_EQ(bytes.substr(0, 3), "\x1f\x8b\x08") << path << " is no gzip file";
  EXPECT_EQ(bytes[3] & 0x08, 0) << path << ": a name in the header";
  EXPECT_EQ(bytes.substr(4, 4), std::string(4, '\0')) << path << ": a time in the header";
  EXPECT_EQ(bytes[8], 2) << path << ": not compressed at the best level";
  const RunResult result = test_tools::Run({"/bin/gzip", "-dc", path});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  return result.out;
}

TEST(Install, StrippedProgramsAndCompressedManualPagesUnderThePrefix) {
  TempDir prefix;
  Install(prefix.path());
  // The build tree's program has what the installed one must not.
  ASSERT_TRUE(CarriesSymbolsOrDebugInformation(test_tools::TallyupExe()));
  for (const char* program : {"bin/tallyup", "bin/tallycmd"}) {
    EXPECT_EQ(access((prefix / program).c_str(), X_OK), 0) << program;
    EXPECT_FALSE(CarriesSymbolsOrDebugInformation(prefix / program)) << program;
  }
  // Where man looks under a prefix: share/man/man1 for section 1.
  for (const std::string page : {"man1/tallyup.1", "man1/tallycmd.1", "man5/tallyup.conf.5"}) {
    const std::string installed = prefix / ("share/man/" + page + ".gz");
    ASSERT_TRUE(Exists(installed)) << installed;
    EXPECT_EQ(Decompressed(installed),
              ReadFile(test_tools::SourceDir() + "/docs/man/" + page.substr(page.find('/') + 1)));
  }
}

TEST(Install, CopyrightTheChangelogAndTheExamples) {
  TempDir prefix;
  Install(prefix.path());
  const std::string copyright = ReadFile(prefix / "share/doc/tallyup/copyright");
  EXPECT_TRUE(copyright.starts_with(
      "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"));
  EXPECT_NE(copyright.find("\nFiles: *\nCopyright: 2026 The TALLYUP developers\nLicense: MIT\n"),
            std::string::npos)
      << copyright;
  EXPECT_EQ(Decompressed(prefix / "share/doc/tallyup/changelog.gz"),
            ReadFile(test_tools::SourceDir() + "/packaging/changelog"));
  // The examples as the sources have them, but that they name the program
  // where it is installed, under the prefix; the settings file names every
  // setting at the build's value, commented out. /etc is left alone.
  const std::string examples = prefix / "share/doc/tallyup/examples/";
  for (const std::string example : {"cron.d/tallyup", "systemd/tallyup.service",
                                    "systemd/tallyup.timer", "systemd/tallyup.path"}) {
    std::string expected = ReadFile(test_tools::SourceDir() + "/examples/" + example);
    for (auto at = expected.find("/usr/bin/tallyup"); at != std::string::npos;
         at = expected.find("/usr/bin/tallyup", at + 1)) {
      expected.replace(at, std::string("/usr/bin/tallyup").size(), prefix / "bin/tallyup");
    }
    EXPECT_EQ(ReadFile(examples + example), expected) << example;
  }
  EXPECT_NE(ReadFile(examples + "cron.d/tallyup").find(" " + prefix / "bin/tallyup index "),
            std::string::npos);
  EXPECT_NE(ReadFile(examples + "systemd/tallyup.service")
                .find("\nExecStart=" + prefix / "bin/tallyup index\n"),
            std::string::npos);
  const std::string conf = ReadFile(examples + "tallyup.conf");
  for (const std::string& line :
       {std::string("#publisher_notice = \"") + settings::kPublisherNotice + "\"",
        std::string("#dialup_1 = \"") + settings::kFirstDialUp + "\"",
        std::string("#dialup_2 = \"") + settings::kSecondDialUp + "\"",
        std::string("#telnet_host = \"") + settings::kTelnetWebHost + "\"",
        std::string("#email = \"") + settings::kEmailAddress + "\""}) {
    EXPECT_NE(conf.find("\n" + line + "\n"), std::string::npos) << line;
  }
  EXPECT_FALSE(Exists(prefix / "etc"));
}

TEST(Install, InstalledProgramUpdatesASiteInAnotherDirectory) {
  TempDir prefix;
  Install(prefix.path());
  TempDir site;
  CopyExampleSite(site.path());
  const std::string pageBefore = ReadFile(site / "index.htm");

  const RunResult result = RunInstalled(prefix / "bin/tallyup", site.path());
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.out.find("An Error Has Occured!"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("FINISHED!\n"), std::string::npos) << result.out;

  const std::string page = ReadFile(site / "index.htm");
  EXPECT_EQ(ListSection(page), kExampleList);
  // Only the list section changed.
  EXPECT_EQ(page.substr(0, page.find("<!--#LIST -->")),
            pageBefore.substr(0, pageBefore.find("<!--#LIST -->")));
  EXPECT_EQ(page.substr(page.find("<!--#ENDLIST -->")),
            pageBefore.substr(pageBefore.find("<!--#ENDLIST -->")));
  EXPECT_FALSE(Exists(site / "tallyup.aaa"));
  EXPECT_FALSE(Exists(site / "spit.dog"));
}

// A crontab line of the README that starts with `start`, made to run the
// program installed under `prefix` in `site`, and how cron runs it: through
// /bin/sh, with cron's PATH and the owner's HOME.
struct CronLine {
  std::string command;
  RunOptions options;
  RunResult Run() const { return test_tools::Run({"/bin/sh", "-c", command}, options); }
};
CronLine DocumentedCronLine(const std::string& start, const std::string& prefix,
                            const std::string& site, const std::string& home) {
  const std::string entry = test_tools::DocumentedLine("README.md", start);
  EXPECT_FALSE(entry.empty()) << "the README has no crontab line " << start;
  CronLine line;
  if (entry.empty()) return line;
  line.command = entry.substr(std::string("17 * * * * ").size());
  const auto replace = [&line](const std::string& from, const std::string& to) {
    const auto at = line.command.find(from);
    ASSERT_NE(at, std::string::npos) << from << " in " << line.command;
    line.command.replace(at, from.size(), to);
  };
  replace("/srv/www", test_tools::ShellQuote(site));
  replace("/usr/local/bin/tallyup", test_tools::ShellQuote(prefix + "/bin/tallyup"));
  line.options.unset = {"COMSPEC", "TERM", "XDG_CONFIG_HOME"};
  line.options.env = {"HOME=" + home, "PATH=/usr/bin:/bin", "SHELL=/bin/sh"};
  return line;
}

// The README's crontab line, in the site named there with the installed
// program named there. The log is the run's text.
TEST(Install, TheReadmesCronLineUpdatesTheSiteAndLogsTheRun) {
  TempDir prefix, site, home;
  Install(prefix.path());
  CopyExampleSite(site.path());
  const CronLine line =
      DocumentedCronLine("17 * * * * cd ", prefix.path(), site.path(), home.path());
  const RunResult result = line.Run();
  EXPECT_EQ(result.exitCode, 0) << line.command << "\n" << result.err;
  EXPECT_EQ(result.out + result.err, "") << "everything goes to the log";
  EXPECT_EQ(ListSection(ReadFile(site / "index.htm")), kExampleList);
  const std::string log = ReadFile(home / "tallyup.log");
  EXPECT_TRUE(log.ends_with("\nFINISHED!\n")) << log;
  EXPECT_EQ(log.find('\r'), std::string::npos) << "the log is a Unix text";
}

// The README's quiet crontab line: no cd and no log; cron mails what the
// run writes, which is nothing after a finished run and the failure's line
// after a failed one.
TEST(Install, TheReadmesQuietCronLineSaysNothingUnlessARunFails) {
  TempDir prefix, site, home;
  Install(prefix.path());
  CopyExampleSite(site.path());
  const CronLine line = DocumentedCronLine("17 * * * * /usr/local/bin/tallyup -q", prefix.path(),
                                           site.path(), home.path());
  RunResult result = line.Run();
  EXPECT_EQ(result.exitCode, 0) << line.command << "\n" << result.err;
  EXPECT_EQ(result.out + result.err, "") << "nothing for cron to mail";
  EXPECT_EQ(ListSection(ReadFile(site / "index.htm")), kExampleList);

  ASSERT_EQ(std::remove((site / "index.dat").c_str()), 0);
  result = line.Run();
  EXPECT_EQ(result.exitCode, 53);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "tallyup: error 53 at step 20: INDEX.DAT (" + site.path() +
                            "/INDEX.DAT): cannot open the list file: No such file or directory\n");
}

// The program finds its interpreter through its own executable's place: a
// moved installation still works, and one without the interpreter fails
// although the build tree's interpreter is still there.
TEST(Install, InterpreterIsTheOneBesideTheProgram) {
  TempDir root;
  Install(root / "first");
  ASSERT_EQ(rename((root / "first").c_str(), (root / "moved").c_str()), 0);
  const std::string program = root / "moved/bin/tallyup";

  TempDir site;
  CopyExampleSite(site.path());
  RunResult result = RunInstalled(program, site.path());
  EXPECT_EQ(result.out.find("An Error Has Occured!"), std::string::npos) << result.out;
  EXPECT_EQ(ListSection(ReadFile(site / "index.htm")), kExampleList);

  ASSERT_EQ(std::remove((root / "moved/bin/tallycmd").c_str()), 0);
  TempDir untouched;
  CopyExampleSite(untouched.path());
  const std::string pageBefore = ReadFile(untouched / "index.htm");
  result = RunInstalled(program, untouched.path());
  EXPECT_EQ(result.exitCode, 5);
  // The interpreter cannot be started: error 5 at the first command, and
  // standard error names the one looked for.
  EXPECT_NE(result.out.find("Error   :  5 \nOn line :  54 \n"), std::string::npos) << result.out;
  // (A sanitizer build may say more first.)
  EXPECT_TRUE(result.err.ends_with("tallyup: error 5 at step 54: tallycmd (" + root.path() +
                                   "/moved/bin/tallycmd): cannot start the interpreter: No such "
                                   "file or directory\n"))
      << result.err;
  EXPECT_EQ(ReadFile(untouched / "index.htm"), pageBefore);
}

}  // namespace
