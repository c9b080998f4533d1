// "Build Demo": the archiver's argument vector, working directory and
// environment, the password handed over only on its standard input, the
// titles that report failures, and one real encrypted 7-Zip archive.

#include "lumo/document/DemoPackage.h"

#include "tests/support/TempDir.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <sstream>
#include <sys/stat.h>
#include <thread>

using namespace Lumo;
namespace fs = std::filesystem;

namespace
{

// The tests also search for this exact text in the recorded environment and in a title, so it must
// not occur there by chance.
constexpr const char* kPassword = "s3cr3t-pw!";

std::string ReadText(const fs::path& path)
{
    // A file that is missing or cannot be opened reads as an empty string, so a comparison fails
    // instead of throwing.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteText(const fs::path& path, const std::string& text, fs::perms perms)
{
    // The temporary stream closes at the end of this statement, so the text is on disk and the
    // file is no longer open for writing before its permissions change and it may be run.
    std::ofstream(path) << text;
    fs::permissions(path, perms);
}

// Sets or unsets an environment variable for the life of the object.
class CEnvironmentVariable
{
public:
    CEnvironmentVariable(const char* name, std::optional<std::string> value) : m_Name(name)
    {
        // The old value is copied before Set runs, because the pointer from getenv may not survive
        // a change to the environment.
        if (const char* old = std::getenv(name))
            m_Old = old;
        Set(value);
    }
    // A variable that was unset before is unset again, since m_Old is then empty. Objects in one
    // scope unwind in reverse order.
    ~CEnvironmentVariable() { Set(m_Old); }
    CEnvironmentVariable(const CEnvironmentVariable&) = delete;
    CEnvironmentVariable& operator=(const CEnvironmentVariable&) = delete;

private:
    void Set(const std::optional<std::string>& value)
    {
        if (value)
            ::setenv(m_Name, value->c_str(), 1);
        else
            ::unsetenv(m_Name);
    }
    // Only the pointer is kept, and the destructor uses it again, so the name must outlive the
    // object.
    const char* m_Name;
    std::optional<std::string> m_Old;
};

// Fixture that gives each test its own folder tree, with "work" as the current directory and
// "demo" inside it as the folder to pack. Member order matters: m_Config is initialised from
// m_Dir, and the packager is destroyed before the folder it worked in.
class DemoPackage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_OldDirectory = fs::current_path();
        fs::create_directories(m_Dir / "work" / "demo" / "music");
        fs::create_directories(m_Dir / "bin");
        fs::create_directories(m_Dir / "record");
        fs::create_directories(m_Dir / "config");
        std::ofstream(m_Dir / "work" / "demo" / "demo.dem") << "demo bytes";
        std::ofstream(m_Dir / "work" / "demo" / "music" / "track.ogg") << "music bytes";
        fs::current_path(m_Dir / "work");
    }
    // This runs before the members are destroyed, so the process has left the temporary folder by
    // the time m_Dir goes.
    void TearDown() override { fs::current_path(m_OldDirectory); }

    // An archiver stand-in on a PATH of its own: it records its arguments,
    // working directory, standard input and environment, makes the archive
    // it is given (the argument before the last) when asked to and exits
    // with the code given.
    void InstallStandIn(const std::string& name, int exitCode, bool makeArchive)
    {
        const fs::path record = m_Dir / "record";
        std::ostringstream script;
        // The loop keeps the last two arguments: for "a", "x.part.bin", "*" it ends with last="*"
        // and archive="x.part.bin". The cat line reads until end of input, so the script goes no
        // further until its input is closed. The paths stand in single quotes and so must not
        // contain one.
        script << "#!/bin/sh\n"
               << "pwd > '" << (record / "cwd").string() << "'\n"
               << "printf '%s\\n' \"$@\" > '" << (record / "args").string() << "'\n"
               << "cat > '" << (record / "stdin").string() << "'\n"
               << "env > '" << (record / "env").string() << "'\n"
               << "for a; do archive=$last; last=$a; done\n"
               << (makeArchive ? "echo new archive > \"$archive\"\n" : "") << "exit " << exitCode
               << "\n";
        WriteText(m_Dir / "bin" / name, script.str(), fs::perms::owner_all);
    }
    // The stand-ins first; the system's tools for the scripts.
    std::string StandInPath() { return (m_Dir / "bin").string() + ":/usr/bin:/bin"; }
    // A record stays until a later run overwrites it, so a test that wants to prove the archiver
    // did not run must first remove what earlier builds left.
    std::string Recorded(const char* what) { return ReadText(m_Dir / "record" / what); }

    // Starts a build and waits for its end; the titles shown.
    std::vector<std::string> Build()
    {
        // The title from Start is the first entry even when the build fails at once, so calling
        // back() on the result is valid.
        std::vector<std::string> titles{m_Packager.Start()};
        std::string title;
        // A build that hangs ends the wait after 60 seconds, and the caller's check then fails on
        // the last title seen.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (m_Packager.IsRunning() && std::chrono::steady_clock::now() < deadline)
        {
            // The final title is collected only while IsRunning still holds, so the packager must
            // go on counting as running until Poll has handed that title over.
            if (m_Packager.Poll(title))
                titles.push_back(title);
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return titles;
    }

    PyreTest::CTempDir m_Dir{"pyre-package"};
    fs::path m_OldDirectory;
    CDemoPackager m_Packager;
    // Points the settings lookup at an empty folder, so that the settings of the user running the
    // tests cannot supply a password.
    CEnvironmentVariable m_Config{"XDG_CONFIG_HOME", (m_Dir / "config").string()};
};

} // namespace

TEST_F(DemoPackage, RarGetsThePartsCommandLineAndThePasswordOnlyOnItsInput)
{
    InstallStandIn("rar", 0, true);
    CEnvironmentVariable path("PATH", StandInPath());
    CEnvironmentVariable password(kArchivePasswordVariable, kPassword);
    EXPECT_EQ(Build(), (std::vector<std::string>{CDemoPackager::kBuildingTitle, "Demo built!"}));
    // Searching with rfind from position 0 can match only at the start, so this is a prefix test.
    // The name after ".moonquarry-" varies and is left out. The bare -hp carries no password,
    // which is why it has to arrive on standard input.
    EXPECT_EQ(
        Recorded("args").rfind("a\n-r\n-m5\n-hp\n-xmoonquarry.bin\n-xdemo.zip\n-x.pyre\n-x.pyre/"
                               "*\n-x*/.pyre\n-x*/.pyre/*\n.moonquarry-",
                               0),
        0u)
        << Recorded("args");
    EXPECT_TRUE(Recorded("args").ends_with(".part.bin\n*.*\n")) << Recorded("args");
    // The newline from pwd is cut off. With an empty record, size() - 1 wraps to the largest value
    // and substr gives an empty path, so the check fails without throwing. The canonical form
    // allows for a temporary folder reached through a link.
    EXPECT_EQ(fs::path(Recorded("cwd").substr(0, Recorded("cwd").size() - 1)),
              fs::canonical(m_Dir / "work" / "demo"));
    EXPECT_EQ(Recorded("stdin"), std::string(kPassword) + "\n" + kPassword + "\n");
    // The variable is set in this process, so finding neither its value nor its name in the record
    // shows that it was taken out of the archiver's environment.
    EXPECT_EQ(Recorded("env").find(kPassword), std::string::npos);
    EXPECT_EQ(Recorded("env").find(kArchivePasswordVariable), std::string::npos);
}

TEST_F(DemoPackage, SevenZipStandsInWithEquivalentSwitchesAndTheSettingsFile)
{
    InstallStandIn("7zz", 0, true);
    CEnvironmentVariable path("PATH", StandInPath());
    // With the variable unset, the password can come only from the settings file written below.
    CEnvironmentVariable password(kArchivePasswordVariable, std::nullopt);
    fs::create_directories(m_Dir / "config" / "pyre");
    WriteText(m_Dir / "config" / "pyre" / "settings",
              std::string("# pyre\nArchivePassword = ") + kPassword + "\n",
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(Build(), (std::vector<std::string>{
                           "Building Demo with 7zz [This may take a while]...", "Demo built!"}));
    // In 7-Zip's switches -xr-! excludes a name at the top level only, while -xr! excludes it at
    // any depth. So a nested file called demo.zip is still packed, but a nested .pyre folder is
    // not.
    EXPECT_EQ(
        Recorded("args").rfind(
            "a\n-t7z\n-r\n-mx=9\n-mhe=on\n-p\n-xr-!moonquarry.bin\n-xr-!demo.zip\n-xr!.pyre\n", 0),
        0u)
        << Recorded("args");
    EXPECT_TRUE(Recorded("args").ends_with(".part.bin\n*\n")) << Recorded("args");
    EXPECT_EQ(Recorded("stdin"), std::string(kPassword) + "\n" + kPassword + "\n");
}

TEST_F(DemoPackage, FailuresAreReportedTruthfullyInTheTitle)
{
    CEnvironmentVariable password(kArchivePasswordVariable, kPassword);
    {
        // This PATH holds just the still empty "bin" folder, which hides any archiver installed on
        // the system. The inner scope restores PATH before the next cases.
        CEnvironmentVariable path("PATH", (m_Dir / "bin").string());
        EXPECT_EQ(Build(), std::vector<std::string>{
                               "Demo build failed: no archiver found (rar, 7zz, 7z or 7za)"});
    }
    CEnvironmentVariable path("PATH", StandInPath());

    // The script does make an archive here, so the exit code alone must be enough to fail the
    // build.
    InstallStandIn("7zz", 3, true);
    EXPECT_EQ(Build().back(), "Demo build failed: the archiver exited with code 3");
    InstallStandIn("7zz", 0, false);
    EXPECT_EQ(Build().back(), "Demo build failed: the archiver made no moonquarry.bin");

    // A second build while one runs is refused.
    WriteText(m_Dir / "bin" / "7zz", "#!/bin/sh\ncat >/dev/null\nsleep 1\n", fs::perms::owner_all);
    EXPECT_NE(m_Packager.Start().find("[This may take a while]"), std::string::npos);
    EXPECT_EQ(m_Packager.Start(), "Demo build refused: a build is still running");
    // The refused Start must leave the first build untouched: Wait still returns that build's own
    // end. The script exits with 0 but writes no archive, hence this title.
    EXPECT_EQ(m_Packager.Wait(), "Demo build failed: the archiver made no moonquarry.bin");

    fs::remove_all(m_Dir / "work" / "demo");
    EXPECT_EQ(Build().back().rfind("Demo build failed: no \"demo\" folder", 0), 0u);
}

// The archiver writes a name of its own beside the archive: the previous
// archives stay until a build succeeds, whatever ends a failed one.
TEST_F(DemoPackage, APreviousArchiveStaysUntilABuildSucceeds)
{
    CEnvironmentVariable path("PATH", StandInPath());
    CEnvironmentVariable password(kArchivePasswordVariable, kPassword);
    const fs::path demo = m_Dir / "work" / "demo";
    std::ofstream(demo / "moonquarry.bin") << "previous archive";
    std::ofstream(demo / "demo.zip") << "older archive";
    // A part left by a build the editor never saw end.
    std::ofstream(demo / ".moonquarry-1-0.part.bin") << "stale part";
    // Lists the part files directly inside "demo". An empty result after the first failed build
    // also shows that the stale part was cleared away.
    const auto leftovers = [&]
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(demo))
            if (entry.path().filename().string().starts_with(".moonquarry-"))
                names.push_back(entry.path().filename().string());
        return names;
    };

    const struct
    {
        // The second script kills its own shell with signal 9, which is reported as 128 + 9 = 137.
        // The first two leave a half-written archive behind, the third none.
        const char* script; // after the stand-in's recording lines
        const char* title;
    } failures[] = {
        {"echo half > \"$archive\"; exit 2", "Demo build failed: the archiver exited with code 2"},
        {"echo half > \"$archive\"; kill -9 $$",
         "Demo build failed: the archiver exited with code 137"},
        {"exit 0", "Demo build failed: the archiver made no moonquarry.bin"},
    };
    for (const auto& f : failures)
    {
        SCOPED_TRACE(f.script);
        // The input is drained first so that the script does not exit while the password is still
        // being written. The loop finds the archive name as in InstallStandIn.
        WriteText(m_Dir / "bin" / "7zz",
                  std::string("#!/bin/sh\ncat >/dev/null\nfor a; do archive=$last; last=$a; "
                              "done\n") +
                      f.script + "\n",
                  fs::perms::owner_all);
        EXPECT_EQ(Build().back(), f.title);
        EXPECT_EQ(ReadText(demo / "moonquarry.bin"), "previous archive");
        EXPECT_EQ(ReadText(demo / "demo.zip"), "older archive");
        EXPECT_EQ(leftovers(), std::vector<std::string>{});
    }

    InstallStandIn("7zz", 0, true);
    EXPECT_EQ(Build().back(), "Demo built!");
    EXPECT_EQ(ReadText(demo / "moonquarry.bin"), "new archive\n");
    // Success replaces moonquarry.bin and also removes the older demo.zip, which the failed builds
    // had to keep.
    EXPECT_FALSE(fs::exists(demo / "demo.zip"));
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

TEST_F(DemoPackage, ThePasswordMustBeSetAndItsFileKeptPrivate)
{
    InstallStandIn("7zz", 0, true);
    CEnvironmentVariable path("PATH", StandInPath());
    CEnvironmentVariable password(kArchivePasswordVariable, std::nullopt);
    EXPECT_EQ(Build().back().rfind("Demo build failed: no archive password set", 0), 0u);

    fs::create_directories(m_Dir / "config" / "pyre");
    const fs::path settings = m_Dir / "config" / "pyre" / "settings";
    // Reading by others is the one permission added to the otherwise private file, and it is
    // enough to have the password refused.
    WriteText(settings, std::string("ArchivePassword=") + kPassword + "\n",
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
    const std::string refused = Build().back();
    EXPECT_NE(refused.find("readable by others"), std::string::npos) << refused;
    EXPECT_EQ(refused.find(kPassword), std::string::npos);
    // Nothing removes the record in this test, so its absence covers both builds above.
    EXPECT_FALSE(fs::exists(m_Dir / "record" / "args")) << "the archiver never started";
}

// A link that leads out of "demo" would pack a file from elsewhere: the build
// is refused before the archiver starts, naming the link. Links that stay
// inside are packed.
TEST_F(DemoPackage, LinksLeadingOutOfTheDemoFolderAreRefused)
{
    InstallStandIn("7zz", 0, true);
    CEnvironmentVariable path("PATH", StandInPath());
    CEnvironmentVariable password(kArchivePasswordVariable, kPassword);
    const fs::path demo = m_Dir / "work" / "demo";
    std::ofstream(m_Dir / "secret.txt") << "not for the archive";
    // A relative target is resolved from the link's own folder: "../demo.dem" inside "music" leads
    // to demo/demo.dem. A target with ".." is therefore accepted as long as it ends inside "demo".
    fs::create_symlink("music/track.ogg", demo / "alias.ogg");
    fs::create_symlink("../demo.dem", demo / "music" / "same.dem");
    EXPECT_EQ(Build().back(), "Demo built!");

    // From demo/music, "../../../secret.txt" climbs through "demo" and "work" to the file in the
    // temporary folder's root.
    const struct
    {
        fs::path link;
        fs::path target;
    } cases[] = {
        {demo / "host.png", "/etc/hostname"},
        {demo / "music" / "secret.ogg", "../../../secret.txt"},
        {demo / "config", m_Dir / "config"},        // a folder
        {demo / "gone.png", m_Dir / "missing.png"}, // dangling
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.link);
        // The successful build above, which did run the script, left this record. Without removing
        // it the check below would fail.
        fs::remove(m_Dir / "record" / "args");
        fs::create_symlink(c.target, c.link);
        const std::string title = Build().back();
        // The path is worked out from the text alone, without following the link, giving for
        // example "demo/music/secret.ogg".
        const std::string named = (fs::path("demo") / c.link.lexically_relative(demo)).string();
        EXPECT_EQ(title.rfind("Demo build failed: " + named + " leads out of the demo folder", 0),
                  0u)
            << title;
        EXPECT_FALSE(fs::exists(m_Dir / "record" / "args")) << "the archiver never started";
        // Removes the link and not its target, so the next case meets a single bad link.
        fs::remove(c.link);
    }
}

TEST_F(DemoPackage, RealSevenZipMakesAnArchiveListedOnlyWithThePassword)
{
    const char* systemPath = std::getenv("PATH");
    CEnvironmentVariable password(kArchivePasswordVariable, kPassword);
    SArchiver archiver;
    // PATH is left as it is here so that the real program is found. The test is also skipped when
    // the search settles on another kind of archiver.
    if (!FindArchiver(archiver) || archiver.kind != SArchiver::EKind::SevenZip)
        GTEST_SKIP() << "7-Zip is not installed (scripts/setup.sh installs it)";
    // The editor's own work is not distributed.
    const fs::path demo = m_Dir / "work" / "demo";
    fs::create_directories(demo / ".pyre" / "autosave");
    fs::create_directories(demo / "music" / ".pyre");
    WriteText(demo / ".pyre" / "autosave" / "demo.20270101T000000.000Z.dem", "work",
              fs::perms::owner_read | fs::perms::owner_write);
    WriteText(demo / "music" / ".pyre" / "x", "work",
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(Build().back(), "Demo built!");
    // Build twice: the second archive does not contain the first.
    EXPECT_EQ(Build().back(), "Demo built!");

    // Runs 7-Zip on the finished archive and returns its exit code, where 0 means success. The
    // command "l" lists, and "x" unpacks with folder paths into "unpacked".
    const auto list = [&](const std::string& pw, const char* command = "l")
    {
        Orka::SProcessSpec spec;
        spec.program = archiver.program.string();
        spec.arguments = {"7zz", command, "-p" + pw, "-o" + (m_Dir / "unpacked").string(),
                          "moonquarry.bin"};
        spec.directory = (m_Dir / "work" / "demo").string();
        spec.environment = {std::string("PATH=") + (systemPath ? systemPath : "")};
        Orka::CChildProcess child;
        std::string error;
        EXPECT_TRUE(child.Start(spec, error)) << error;
        return child.Wait();
    };
    EXPECT_EQ(list(kPassword), 0);
    EXPECT_NE(list("wrong"), 0) << "names are encrypted too: nothing lists without the password";
    EXPECT_EQ(list(kPassword, "x"), 0);
    EXPECT_TRUE(fs::exists(m_Dir / "unpacked" / "music" / "track.ogg"));
    EXPECT_FALSE(fs::exists(m_Dir / "unpacked" / "moonquarry.bin"));
    // The walk goes into subfolders, so it covers both the .pyre folder at the top and the one
    // inside "music".
    for (const auto& entry : fs::recursive_directory_iterator(m_Dir / "unpacked"))
        EXPECT_NE(entry.path().filename(), ".pyre") << entry.path();
}
