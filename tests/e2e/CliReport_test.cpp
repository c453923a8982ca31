// travalen-cli on the sample school: the levels template, remembered choices, the report
// on the output and in files, the result path still on the last line, and arguments that
// must be refused before anything is written.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <cstdlib>
#include <functional>
#include <sstream>

#include "TestSupport.h"
#include "exchange/DbfTable.h"
#include "exchange/Platform.h"

namespace travalen {
namespace {

using test::BinDir;
using test::ReadFile;
using test::SourceDir;
using test::TempDir;
using test::WriteFile;

using test::kNoOutput;
using test::Quoted;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

class CliOnTheSample : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::copy_file(SourceDir() / "data/sample/seneca-export.xml", input_);
  }

  // Runs travalen-cli with `arguments`; keeps what it printed on each stream.
  int Cli(const std::string& arguments) {
    const std::string command = Quoted(BinDir() / "travalen-cli") + " " + arguments + " >" +
                                Quoted(dir_ / "out.txt") + " 2>" + Quoted(dir_ / "err.txt");
    const int status = test::RunCommand(command);
    out_ = ReadFile(dir_ / "out.txt");
    err_ = ReadFile(dir_ / "err.txt");
    return status;
  }
  int Exportar(const std::filesystem::path& levels, const std::string& more = "") {
    return Cli("exportar " + Quoted(input_) + " --dir " + Quoted(exchange_) + " --niveles " +
               Quoted(levels) + more);
  }
  int Importar(const std::string& more = "") {
    return Cli("importar " + Quoted(input_) + " --dir " + Quoted(exchange_) + more);
  }
  void Solve() {
    ASSERT_EQ(test::RunCommand(Quoted(BinDir() / "timetable-standin") + " --dir " +
                               Quoted(exchange_) + kNoOutput),
              0);
  }

  TempDir dir_;
  std::filesystem::path exchange_ = dir_ / "VTEMP";
  std::filesystem::path input_ = dir_ / "seneca-export.xml";
  std::filesystem::path result_ = dir_ / "ResultadoVelmoraseneca-export.xml";
  std::string out_, err_;
};

TEST_F(CliOnTheSample, TheLevelsTemplateSuggestsThenRemembersWhatWasConfirmed) {
  // With nothing remembered, the descriptions alone give the sample's own levels file.
  ASSERT_EQ(Cli("niveles " + Quoted(input_) + " --dir " + Quoted(exchange_)), 0) << err_;
  EXPECT_EQ(out_, ReadFile(SourceDir() / "data/sample/niveles.csv"));
  EXPECT_NE(err_.find("1º de Bachillerato (Ciencias y Tecnología)"), std::string::npos);

  // A choice the person made differently wins the next time.
  std::string levels = out_;
  levels.replace(levels.find("226507;BCT;1"), 12, "226507;BACH;1");
  WriteFile(dir_ / "mine.csv", levels);
  ASSERT_EQ(Exportar(dir_ / "mine.csv"), 0) << err_;
  ASSERT_EQ(Cli("niveles " + Quoted(input_) + " --dir " + Quoted(exchange_)), 0) << err_;
  EXPECT_EQ(out_, levels);

  // And what it prints goes back in as it is.
  WriteFile(dir_ / "again.csv", out_);
  EXPECT_EQ(Exportar(dir_ / "again.csv"), 0) << err_;

  // The levels file stands in for the person: what is remembered never fills its gaps.
  levels.erase(levels.find("224319;ESO;2\n"), 13);
  WriteFile(dir_ / "gap.csv", levels);
  EXPECT_EQ(Exportar(dir_ / "gap.csv"), 1);
  EXPECT_NE(err_.find("224319"), std::string::npos) << err_;
}

TEST_F(CliOnTheSample, ExportarPrintsItsReportBeforeTheLastMessageAndSavesItAsCsv) {
  ASSERT_EQ(Exportar(SourceDir() / "data/sample/niveles.csv",
                     " --report " + Quoted(dir_ / "informe.csv")),
            0)
      << err_;
  const auto out = Lines(out_);
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out.front(), "Informe de la exportación");
  EXPECT_EQ(out.back(), "Proceso finalizado");
  EXPECT_NE(out_.find("Profesor «Gómez Luna Alberto»"), std::string::npos);
  EXPECT_TRUE(err_.empty()) << err_;

  const std::string csv = ReadFile(dir_ / "informe.csv");
  ASSERT_EQ(csv.rfind("\xEF\xBB\xBF", 0), 0u);
  const auto lines = Lines(csv.substr(3));
  ASSERT_GE(lines.size(), 10u);
  EXPECT_EQ(lines[0], "GRAVEDAD;CATEGORIA;ELEMENTO;DETALLE");
  for (std::size_t i = 1; i <= 9; ++i) {
    const auto fields = lines[i].substr(lines[i].find(";filas_tabla;") + 13);
    const std::string table = fields.substr(0, fields.find(';'));
    EXPECT_EQ(fields.substr(fields.find(';') + 1),
              std::to_string(DbfTable::OpenIn(exchange_, table).RowCount()))
        << table;
  }
  EXPECT_NE(csv.find("aviso;iniciales_numeradas;Profesor «del Río Vega Sara»;"), std::string::npos);
}

TEST_F(CliOnTheSample, ImportarKeepsThePathLastOrPutsItInTheJson) {
  ASSERT_EQ(Exportar(SourceDir() / "data/sample/niveles.csv"), 0) << err_;
  Solve();

  ASSERT_EQ(Importar(" --report " + Quoted(dir_ / "informe.csv")), 0) << err_;
  auto out = Lines(out_);
  ASSERT_GE(out.size(), 3u);
  EXPECT_EQ(out.front(), "Informe de la importación");
  EXPECT_EQ(out[out.size() - 2], "Proceso finalizado");
  EXPECT_EQ(out.back(), PathUtf8(result_));
  // The sample converts without an error; what is left are entries the stand-in could
  // not place, which the person should know about.
  EXPECT_EQ(out_.find("ERROR"), std::string::npos) << out_;
  EXPECT_EQ(out_.find("no lo suba"), std::string::npos) << out_;
  EXPECT_NE(ReadFile(dir_ / "informe.csv")
                .find("informacion;documento_resultado;" + PathUtf8(result_) + ";"),
            std::string::npos);

  ASSERT_EQ(Importar(" --json"), 0) << err_;
  EXPECT_EQ(out_.front(), '{');
  EXPECT_EQ(out_.substr(out_.size() - 2), "}\n");
  EXPECT_NE(out_.find("\"sentido\": \"importar\""), std::string::npos);
  std::string jsonPath;  // Windows' separators are escaped in JSON
  for (char c : PathUtf8(result_)) jsonPath += c == '\\' ? std::string("\\\\") : std::string(1, c);
  EXPECT_NE(out_.find("\"resultado\": \"" + jsonPath + "\""), std::string::npos);
  EXPECT_NE(out_.find("{\"tabla\": \"SOLUC.DBF\", \"filas\": "), std::string::npos);
  EXPECT_EQ(out_.find("\"gravedad\": \"error\""), std::string::npos);
  EXPECT_EQ(out_.find("Proceso finalizado"), std::string::npos);
}

// A room Séneca does not know in every placed entry: the document is saved, the report
// leads with what must be mended, many errors of one kind make one line, every one of them
// is in the CSV, and the exit status says so.
TEST_F(CliOnTheSample, ImportarEndsWithThreeWhenTheSavedDocumentHasErrors) {
  ASSERT_EQ(Exportar(SourceDir() / "data/sample/niveles.csv"), 0) << err_;
  Solve();
  std::size_t planted = 0;
  {
    DbfTable soluc = DbfTable::OpenIn(exchange_, "SOLUC");
    const int dia = soluc.FieldIndex("DIA");
    for (std::size_t row = 0; row < soluc.RowCount(); ++row) {
      if (soluc.IntegerAt(row, dia) == 0) continue;
      soluc.EditRow(row);
      soluc.SetText("AULA", "9999");
      soluc.Post();
      ++planted;
    }
    soluc.Close();
  }
  ASSERT_GT(planted, 3u);

  ASSERT_EQ(Importar(" --report " + Quoted(dir_ / "informe.csv")), 3) << err_;
  EXPECT_TRUE(std::filesystem::exists(result_));
  const auto out = Lines(out_);
  ASSERT_GE(out.size(), 4u);
  EXPECT_EQ(out.back(), result_.string());
  std::size_t sentence = out.size(), line = out.size();
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (out[i].find("no lo suba a Séneca hasta corregirlos") != std::string::npos) sentence = i;
    if (out[i].rfind("ERROR: Actividades con una X_DEPENDENCIA que no está en DEPENDENCIAS: " +
                         std::to_string(planted) + " veces; la primera: Profesor «",
                     0) == 0)
      line = i;
  }
  ASSERT_LT(sentence, out.size()) << out_;
  ASSERT_LT(line, out.size()) << out_;
  EXPECT_EQ(line, sentence + 1) << "the errors come first";
  EXPECT_NE(out[line].find("«9999»"), std::string::npos) << out[line];
  EXPECT_NE(err_.find("errores"), std::string::npos) << err_;

  const std::string csv = ReadFile(dir_ / "informe.csv");
  std::size_t rows = 0;
  for (std::size_t at = csv.find("\nerror;dependencia_desconocida;"); at != std::string::npos;
       at = csv.find("\nerror;dependencia_desconocida;", at + 1))
    ++rows;
  EXPECT_EQ(rows, planted);

  ASSERT_EQ(Importar(" --json"), 3);
  EXPECT_NE(out_.find("\"categoria\": \"dependencia_desconocida\""), std::string::npos);
}

TEST_F(CliOnTheSample, AFailedRunPrintsNoReport) {
  ASSERT_EQ(Exportar(SourceDir() / "data/sample/niveles.csv"), 0);
  ASSERT_EQ(Importar(" --json --report " + Quoted(dir_ / "informe.csv")), 1);  // no SOLUC yet
  EXPECT_TRUE(out_.empty()) << out_;
  EXPECT_NE(err_.find("SOLUC"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "informe.csv"));
}

bool HasTables(const std::filesystem::path& dir) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(dir, error))
    if (entry.path().extension() == ".DBF") return true;
  return false;
}

#ifndef _WIN32
// These need what only POSIX has here: FIFOs, links to devices, a shell that removes the
// working folder under the program. The Windows build runs the rest.
// An empty or vanished path is the person's mistake, said with the argument: never an
// abort from deep inside the file system library.
TEST_F(CliOnTheSample, AnUnusablePathArgumentIsSaidNotAborted) {
  const std::string levels = Quoted(SourceDir() / "data/sample/niveles.csv");
  const std::pair<std::string, std::string> cases[] = {
      {"importar ''", "vacío"},
      {"exportar '' --niveles " + levels, "vacío"},
      {"niveles ''", "vacío"},
      {"exportar " + Quoted(input_) + " --niveles ''", "--niveles"},
      {"exportar " + Quoted(input_) + " --dir '' --niveles " + levels, "vacío"},
      {"importar " + Quoted(input_) + " --dir ''", "vacío"},
  };
  for (const auto& [arguments, said] : cases) {
    SCOPED_TRACE(arguments);
    EXPECT_EQ(Cli(arguments), 1) << err_;
    EXPECT_NE(err_.find(said), std::string::npos) << err_;
  }
  // A relative path once the working folder is gone.
  const auto gone = dir_ / "gone";
  std::filesystem::create_directory(gone);
  for (const std::string command :
       {"importar a.xml", "niveles a.xml", "exportar a.xml --niveles b.csv"}) {
    SCOPED_TRACE(command);
    EXPECT_EQ(Cli("--help >/dev/null; cd " + Quoted(gone) + " && rmdir " + Quoted(gone) + " && " +
                  Quoted(BinDir() / "travalen-cli") + " " + command),
              1)
        << err_;
    EXPECT_NE(err_.find("«a.xml»"), std::string::npos) << err_;
    std::filesystem::create_directory(gone);
  }
}

// The report goes where it can do no harm, and a wrong name costs nothing: it is refused
// before the run.
TEST_F(CliOnTheSample, TheReportNeverOverwritesWhatItMustNot) {
  const auto levels = SourceDir() / "data/sample/niveles.csv";
  const std::string inputBefore = ReadFile(input_);
  std::filesystem::create_directory(dir_ / "carpeta");
  ASSERT_EQ(::mkfifo((dir_ / "fifo.csv").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/null", dir_ / "nulo.csv");
  std::filesystem::create_directories(exchange_);
  const std::filesystem::path refused[] = {
      input_, dir_ / "carpeta", dir_ / "fifo.csv", dir_ / "nulo.csv", "/dev/null", levels,
      exchange_ / "informe.csv", dir_ / "VTEMP" / ".." / "VTEMP" / "PROFT.DBF",
      // the program's data folder: the build's bin/
      BinDir() / "SENEMATERIAS.DBF"};
  const std::string shipped = ReadFile(BinDir() / "SENEMATERIAS.DBF");
  for (const auto& report : refused) {
    SCOPED_TRACE(report.string());
    EXPECT_EQ(Exportar(levels, " --report " + Quoted(report)), 1);
    EXPECT_NE(err_.find("--report"), std::string::npos) << err_;
    EXPECT_FALSE(HasTables(exchange_)) << "the run went ahead";
  }
  EXPECT_EQ(ReadFile(input_), inputBefore);
  EXPECT_TRUE(std::filesystem::is_fifo(dir_ / "fifo.csv"));
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
  EXPECT_TRUE(std::filesystem::is_directory(dir_ / "carpeta"));

  ASSERT_EQ(Exportar(levels), 0) << err_;
  Solve();
  const std::string resultBefore = "anterior";
  WriteFile(result_, resultBefore);
  for (const auto& report : {result_, input_, BinDir() / "SENEMATERIAS.DBF"}) {
    SCOPED_TRACE(report.string());
    EXPECT_EQ(Importar(" --report " + Quoted(report)), 1);
    EXPECT_NE(err_.find("--report"), std::string::npos) << err_;
  }
  EXPECT_EQ(ReadFile(BinDir() / "SENEMATERIAS.DBF"), shipped);
  EXPECT_EQ(ReadFile(result_), resultBefore);
  EXPECT_EQ(ReadFile(input_), inputBefore);
}

// restaurar puts back the set the last completed exportar replaced, and the one it
// replaces goes to "anterior": twice gives the folder back as it was.
TEST_F(CliOnTheSample, RestaurarSwapsTheLastTwoSetsAndSaysWhenThereIsNone) {
  EXPECT_EQ(Cli("restaurar --dir " + Quoted(exchange_)), 1);
  EXPECT_NE(err_.find("No hay tablas anteriores que restaurar"), std::string::npos) << err_;

  const auto levels = SourceDir() / "data/sample/niveles.csv";
  ASSERT_EQ(Exportar(levels), 0) << err_;
  // The second run gives one course another course number.
  std::string other = ReadFile(levels);
  const std::size_t line = other.find(";1\n");
  ASSERT_NE(line, std::string::npos);
  other.replace(line, 3, ";9\n");
  WriteFile(dir_ / "otros.csv", other);
  ASSERT_EQ(Exportar(dir_ / "otros.csv"), 0) << err_;
  const std::string courses = ReadFile(exchange_ / "CURSOST.DBF");
  const std::string earlier = ReadFile(exchange_ / "anterior" / "CURSOST.DBF");
  ASSERT_NE(courses, earlier);

  ASSERT_EQ(Cli("restaurar --dir " + Quoted(exchange_)), 0) << err_;
  EXPECT_NE(out_.find("restauradas"), std::string::npos) << out_;
  EXPECT_EQ(ReadFile(exchange_ / "CURSOST.DBF"), earlier);
  EXPECT_EQ(ReadFile(exchange_ / "anterior" / "CURSOST.DBF"), courses);
  ASSERT_EQ(Cli("restaurar --dir " + Quoted(exchange_)), 0) << err_;
  EXPECT_EQ(ReadFile(exchange_ / "CURSOST.DBF"), courses);
  EXPECT_EQ(ReadFile(exchange_ / "anterior" / "CURSOST.DBF"), earlier);
}

TEST_F(CliOnTheSample, UsageErrorsAreSaidInSpanish) {
  const struct {
    std::string arguments;
    const char* said;
  } cases[] = {
      {"", "Falta la orden: exportar, importar, niveles o restaurar."},
      {"exportar " + Quoted(input_), "Falta --niveles."},
      {"importar " + Quoted(input_) + " otro.xml", "Sobra en la orden: otro.xml."},
      {"restaurar --dir", "La opción --dir necesita un valor"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    EXPECT_EQ(Cli(c.arguments), 2);
    EXPECT_NE(err_.find(c.said), std::string::npos) << err_;
    EXPECT_NE(err_.find("travalen-cli --help"), std::string::npos) << err_;
  }
}

// Everything the run is given is opened and checked before the first table is written.
TEST_F(CliOnTheSample, ArgumentsAreCheckedBeforeAnyTableIsTouched) {
  const auto levels = SourceDir() / "data/sample/niveles.csv";
  WriteFile(dir_ / "otra.dbf", "esto no es una tabla");
  WriteFile(dir_ / "mal.csv", "CLAVE;NIVEL;CURSO\n224318;ESO\n224319;ESOBACH;2\n");
  const std::pair<std::string, std::string> cases[] = {
      {" --materias " + Quoted(dir_ / "falta.dbf"), "falta.dbf"},
      {" --materias " + Quoted(dir_ / "otra.dbf"), "otra.dbf"},
      {" --materias " + Quoted(levels), "niveles.csv"},
  };
  for (const auto& [more, said] : cases) {
    SCOPED_TRACE(more);
    EXPECT_EQ(Exportar(levels, more), 1);
    EXPECT_NE(err_.find(said), std::string::npos) << err_;
    EXPECT_FALSE(HasTables(exchange_));
  }
  EXPECT_EQ(Exportar(dir_.path()), 1);
  EXPECT_NE(err_.find("no es un archivo normal"), std::string::npos) << err_;
  EXPECT_EQ(err_.find("Falta algún Dato"), std::string::npos) << err_;
  EXPECT_EQ(Exportar(dir_ / "mal.csv"), 1);
  EXPECT_NE(err_.find("línea 2"), std::string::npos) << err_;
  EXPECT_NE(err_.find("línea 3"), std::string::npos) << err_;
  EXPECT_FALSE(HasTables(exchange_));
}

// Two conversions on one folder would mix their tables: the second is told the folder is
// busy and writes nothing.
TEST_F(CliOnTheSample, ASecondConversionOnTheFolderWaitsItsTurn) {
  const auto levels = SourceDir() / "data/sample/niveles.csv";
  std::filesystem::create_directories(exchange_);
  {
    FolderLock other(exchange_);
    ASSERT_EQ(other.GetState(), FolderLock::State::Held);
    EXPECT_EQ(Exportar(levels), 1);
    EXPECT_NE(err_.find("Otra conversión está usando la carpeta"), std::string::npos) << err_;
    EXPECT_FALSE(HasTables(exchange_));
  }
  ASSERT_EQ(Exportar(levels), 0) << err_;
  Solve();
  {
    FolderLock other(exchange_);
    EXPECT_EQ(Importar(), 1);
    EXPECT_NE(err_.find("Otra conversión está usando la carpeta"), std::string::npos) << err_;
    EXPECT_FALSE(std::filesystem::exists(result_));
  }
  EXPECT_EQ(Importar(), 0) << err_;
}

// A lock file that cannot lock (a folder, a FIFO or a link in its place, a folder where it
// cannot be made) would let a second run mix its tables with ours: the run is refused,
// naming the lock file and the folder, and writes nothing.
TEST_F(CliOnTheSample, ARunWithoutItsLockIsRefused) {
  const auto levels = SourceDir() / "data/sample/niveles.csv";
  const auto lock = exchange_ / FolderLock::kFileName;
  const struct {
    const char* what;
    std::function<void()> plant;
    const char* reason;
  } cases[] = {
      {"a folder", [&] { std::filesystem::create_directory(lock); }, "es una carpeta"},
      {"a FIFO", [&] { ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0); }, "es una tubería"},
      {"a link to a file",
       [&] {
         WriteFile(dir_ / "otro.lck", "");
         std::filesystem::create_symlink(dir_ / "otro.lck", lock);
       },
       "es un enlace"},
      {"a dangling link", [&] { std::filesystem::create_symlink(dir_ / "nada", lock); },
       "es un enlace"},
  };
  const std::string said =
      "No se puede usar el archivo de bloqueo TRAVALEN.LCK de la carpeta "
      "de intercambio «" +
      exchange_.string() + "»: ";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(exchange_);
    std::filesystem::create_directories(exchange_);
    c.plant();
    EXPECT_EQ(Exportar(levels), 1);
    EXPECT_NE(err_.find(said + c.reason), std::string::npos) << err_;
    EXPECT_FALSE(HasTables(exchange_));
  }
  // importar alike, on the tables of a completed run.
  std::filesystem::remove_all(exchange_);
  ASSERT_EQ(Exportar(levels), 0) << err_;
  Solve();
  std::filesystem::remove(lock);
  std::filesystem::create_directory(lock);
  EXPECT_EQ(Importar(), 1);
  EXPECT_NE(err_.find(said + "es una carpeta"), std::string::npos) << err_;
  EXPECT_FALSE(std::filesystem::exists(result_));
}

// A memory of levels that is no regular file is passed over with a note, never waited on.
TEST_F(CliOnTheSample, RememberedLevelsThatAreNoFileAreIgnoredWithANote) {
  std::filesystem::create_directories(exchange_);
  ASSERT_EQ(::mkfifo((exchange_ / "NIVELES_RECORDADOS.csv").c_str(), 0600), 0);
  ASSERT_EQ(Cli("niveles " + Quoted(input_) + " --dir " + Quoted(exchange_)), 0) << err_;
  EXPECT_EQ(out_, ReadFile(SourceDir() / "data/sample/niveles.csv"));
  EXPECT_NE(err_.find("Nota: "), std::string::npos) << err_;
  std::filesystem::remove(exchange_ / "NIVELES_RECORDADOS.csv");
  std::filesystem::create_symlink("/dev/zero", exchange_ / "NIVELES_RECORDADOS.csv");
  ASSERT_EQ(Cli("niveles " + Quoted(input_) + " --dir " + Quoted(exchange_)), 0) << err_;
  EXPECT_NE(err_.find("Nota: "), std::string::npos) << err_;
  // The run itself goes on and remembers its levels in a file of its own in that place.
  EXPECT_EQ(Exportar(SourceDir() / "data/sample/niveles.csv"), 0) << err_;
  EXPECT_TRUE(std::filesystem::is_regular_file(
      std::filesystem::symlink_status(exchange_ / "NIVELES_RECORDADOS.csv")));
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/zero"));
}
#endif

}  // namespace
}  // namespace travalen
