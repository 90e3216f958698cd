// Starts the real program as a child process, offscreen.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// exitCode is the program's own code after a normal exit and -2 after a crash, so a crash cannot
// pass for the 0 or 1 the tests expect.
struct ProgramRun {
  int exitCode = -1;
  QString stdErr;
};

ProgramRun runProgram(const QString& program, const QStringList& args = {}) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  // Makes main poll every 20 ms and close the window once it is visible; otherwise a successful
  // start would stay in its event loop until the wait below runs out.
  env.insert("KESTRIO_CLOSE_WHEN_SHOWN", "1");
  p.setProcessEnvironment(env);
  p.start(program, args);
  EXPECT_TRUE(p.waitForFinished(60000)) << "program did not finish";
  return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2, QString::fromUtf8(p.readAllStandardError())};
}

// A copy of the program in a folder of its own, so data/ can be arranged per test.
QString copyProgram(const QTemporaryDir& dir) {
  // The program looks for data beside its own executable, so the copy finds only what the test
  // puts into this folder.
  const QString target = dir.filePath("kestrio");
  EXPECT_TRUE(QFile::copy(KESTRIO_PROGRAM, target));
  // Adds the owner's execute bit to the permissions already there, since the copy has to be
  // startable.
  QFile::setPermissions(target, QFile::permissions(target) | QFile::ExeOwner);
  return target;
}

TEST(KestrioProcess, ReachesWindowReadyAndExitsZeroWhenClosed) {
  const ProgramRun run = runProgram(KESTRIO_PROGRAM, {"-a", "two words"});
  EXPECT_EQ(run.exitCode, 0) << run.stdErr.toStdString();
  EXPECT_TRUE(run.stdErr.contains("[HostWindow] window shown")) << run.stdErr.toStdString();
}

TEST(KestrioProcess, HandsTheModuleItsArgumentsWithoutTheProgramName) {
  QTemporaryDir dir;
  const QString program = copyProgram(dir);
  QDir(dir.path()).mkdir("data");
  // The engine loads whatever library bears the name data/app.so, so copying under that name is
  // enough to swap the module.
  ASSERT_TRUE(QFile::copy(KESTRIO_ECHO_MODULE, dir.filePath("data/app.so")));
  const ProgramRun run = runProgram(program, {"-a", "two words", QStringLiteral("caf\u00e9")});
  EXPECT_EQ(run.exitCode, 0) << run.stdErr.toStdString();
  // One joined text, so the check covers the order of the arguments as well as their number and
  // spelling.
  const QString expected = QStringLiteral(
      "[EchoModule] 3 arguments\n"
      "[EchoModule] argument <-a>\n"
      "[EchoModule] argument <two words>\n"
      "[EchoModule] argument <caf\u00e9>\n");
  EXPECT_TRUE(run.stdErr.contains(expected)) << run.stdErr.toStdString();
  EXPECT_TRUE(run.stdErr.contains("[HostWindow] window shown")) << run.stdErr.toStdString();
}

TEST(KestrioProcess, MissingModuleExitsOneWithReason) {
  QTemporaryDir dir;
  // No data folder is made, so Engine::start stops at its existence check and never tries to load.
  const ProgramRun run = runProgram(copyProgram(dir));
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(run.stdErr.contains("application module not found")) << run.stdErr.toStdString();
  EXPECT_EQ(run.stdErr.count("kestrio: "), 1) << "one reason line: " << run.stdErr.toStdString();
}

TEST(KestrioProcess, ModuleWithoutEntryPointExitsOne) {
  QTemporaryDir dir;
  const QString program = copyProgram(dir);
  QDir(dir.path()).mkdir("data");
  // This module loads, so start gets past load() and fails only when it resolves the entry symbol.
  ASSERT_TRUE(QFile::copy(KESTRIO_NOENTRY_MODULE, dir.filePath("data/app.so")));
  const ProgramRun run = runProgram(program);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(run.stdErr.contains("no entry point")) << run.stdErr.toStdString();
}

}  // namespace
