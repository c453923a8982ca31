// The dBase table: opening, the rows in memory, and the writes that keep the file a valid
// table after each one. The header format is DbfFormat's, the field values DbfFields'.
#include "exchange/DbfTable.h"

#include <algorithm>
#include <exception>
#include <fstream>
#include <new>
#include <string_view>
#include <system_error>
#include <variant>

#include "exchange/Clipper.h"
#include "exchange/DbfFields.h"
#include "exchange/DbfFormat.h"
#include "exchange/Platform.h"
#include "exchange/Text8.h"
#include "exchange/TravalenError.h"

namespace travalen {

using namespace dbf;

namespace {

namespace fs = std::filesystem;

// A name for messages about one row: the table's name without folder and extension
// ("SOLUC"), as the person knows the table.
std::string TableName(const fs::path& path) { return PathUtf8(path.stem()); }

// The default storage: the table file itself, kept open while the table writes.
class FileStorage : public TableStorage {
 public:
  FileStorage(const fs::path& file, bool create) : file_(Open(file, create)) {}

  // Every write goes to the file at once, so the order of our writes is the order on disk
  // (the record before the header's count), a full disk is reported at the write that met
  // it, and a write that failed leaves nothing behind to be written later.
  void WriteAt(std::uint64_t offset, const char* data, std::size_t size) override {
    try {
      file_.WriteAt(offset, data, size);
    } catch (const TravalenError& error) {
      throw TravalenError(std::string("la escritura ha fallado (") + error.what() + ")");
    }
  }

  void Flush() override {}

 private:
  static OffsetWriter Open(const fs::path& file, bool create) {
    try {
      return OffsetWriter(file, create);
    } catch (const TravalenError& error) {
      throw TravalenError(
          std::string(create ? "no se puede crear el archivo" : "no se puede abrir") + " (" +
          error.what() + ")");
    }
  }

  OffsetWriter file_;
};

std::unique_ptr<TableStorage> MakeStorage(const StorageFactory& factory, const fs::path& file,
                                          bool create) {
  if (!factory) return std::make_unique<FileStorage>(file, create);
  std::unique_ptr<TableStorage> storage = factory(file);
  if (!storage) throw TravalenError("no hay dónde escribir el archivo");
  return storage;
}

// Runs a write and, when it fails, names the table and says what to check.
template <typename Write>
void WriteNamingFile(const fs::path& file, const char* what, Write&& write) {
  try {
    write();
  } catch (const std::exception& error) {
    throw TravalenError(std::string(what) + " «" + PathUtf8(file) + "»: " + error.what() +
                        ". Compruebe que se puede escribir en la carpeta, que queda espacio en "
                        "el disco y que ningún otro programa tiene abierto el archivo.");
  }
}

}  // namespace

std::optional<fs::path> FindTableFile(const fs::path& dir, const std::string& name) {
  std::string wanted = name;
  if (!fs::path(name).has_extension()) wanted += ".DBF";
  // The folder is read rather than asked for `wanted`: Windows would answer for any
  // spelling, and the name we give (in messages, in the report) is the file's own. Where
  // letter case counts, the same table may be spelled several ways: the exact spelling
  // wins, else the first in name order, so the choice does not depend on the order the
  // folder lists them.
  std::error_code error;
  std::optional<fs::path> found;
  bool foundExact = false;
  for (fs::directory_iterator it(dir, error), end; !error && it != end; it.increment(error)) {
    const fs::path candidate = it->path();
    const std::string spelled = PathUtf8(candidate.filename());
    if (!EqualsIgnoreAsciiCase(spelled, wanted)) continue;
    std::error_code ignored;
    if (!fs::is_regular_file(candidate, ignored)) continue;
    const bool exact = spelled == wanted;
    if (!found || (exact && !foundExact) ||
        (exact == foundExact && candidate.filename() < found->filename())) {
      found = candidate;
      foundExact = exact;
    }
  }
  return found;
}

namespace {

// Deletes every spelling of `fileName` in `dir`: on Windows there is one; elsewhere a
// stale "proft.mdx" must go as surely as "PROFT.MDX" would. Failures are not examined:
// the write that follows replaces the table anyway.
void RemoveAllSpellings(const fs::path& dir, const std::string& fileName) {
  std::error_code ignored;
  fs::remove(dir / fileName, ignored);
  std::vector<fs::path> others;
  std::error_code error;
  for (fs::directory_iterator it(dir, error), end; !error && it != end; it.increment(error)) {
    if (EqualsIgnoreAsciiCase(PathUtf8(it->path().filename()), fileName)) {
      others.push_back(it->path());
    }
  }
  for (const fs::path& other : others) fs::remove(other, ignored);
}

}  // namespace

void CreateTable(const fs::path& dir, const std::string& fileName,
                 const std::vector<FieldDef>& fields, const StorageFactory& storage) {
  const fs::path file = dir / fileName;
  const std::string bytes = NewTableBytes(file, fields);

  const std::string stem = PathUtf8(fs::path(fileName).stem());
  RemoveAllSpellings(dir, stem + ".DBF");
  RemoveAllSpellings(dir, stem + ".MDX");

  WriteNamingFile(file, "No se ha podido crear la tabla", [&] {
    std::unique_ptr<TableStorage> out = MakeStorage(storage, file, /*create=*/true);
    out->WriteAt(0, bytes.data(), bytes.size());
    out->Flush();
  });
}

struct DbfTable::Impl {
  fs::path path;
  StorageFactory storageFactory;
  std::unique_ptr<TableStorage> storage;  // opened at the first write

  Header header;
  std::string records;            // every stored record, deleted ones too
  std::vector<std::size_t> live;  // the stored index of every row not deleted

  struct Pending {
    std::string bytes;               // the whole record, deletion flag included
    std::optional<std::size_t> row;  // the row being edited; none for an appended one
    bool modified = false;
  };
  std::optional<Pending> pending;
  // The date a post writes into the header, taken at the first post: finding out the local
  // time zone costs the system more than writing the row does.
  std::string headerDate;

  // Exceptions already in flight when the table was opened, to tell in the destructor
  // whether it runs because of a new one.
  int uncaughtAtOpen = std::uncaught_exceptions();

  std::size_t StoredCount() const { return records.size() / header.recordLength; }

  std::string_view Record(std::size_t row) const {
    return std::string_view(records).substr(live[row] * header.recordLength, header.recordLength);
  }

  const Column& ColumnAt(int field) const {
    return header.columns[static_cast<std::size_t>(field)];
  }

  [[noreturn]] void Fail(const std::string& what) const {
    throw TravalenError("Tabla «" + PathUtf8(path) + "»: " + what + ".");
  }

  int Field(const std::string& name) const {
    for (std::size_t i = 0; i < header.fields.size(); ++i) {
      if (EqualsIgnoreAsciiCase(header.fields[i].name, name)) {
        CheckReadable(static_cast<int>(i));
        return static_cast<int>(i);
      }
    }
    throw TravalenError("La tabla «" + PathUtf8(path) + "» no tiene el campo " + Quoted(name) +
                        ".");
  }

  // A field of a type we do not read is no error until something needs it: a table with
  // a memo or a timestamp we never look at opens and reads as any other.
  void CheckReadable(int field) const {
    const Column& column = ColumnAt(field);
    if (IsRead(column)) return;
    throw TravalenError("La tabla «" + PathUtf8(path) + "» tiene el campo " +
                        Quoted(header.fields[static_cast<std::size_t>(field)].name) + " de tipo «" +
                        Cp1252ToUtf8(std::string(1, column.type)) + "» (" +
                        TypeDescription(column.type) +
                        "), que Travalen no sabe leer. Guarde la tabla con ese campo como "
                        "carácter o numérico, o en formato dBase III o IV.");
  }

  // The code page of the text fields, needed only where a text field is read or written:
  // a table whose language driver we do not know keeps its numbers readable.
  CodePage TextCodePage() const {
    if (header.codePage) return *header.codePage;
    throw TravalenError("La tabla «" + PathUtf8(path) +
                        "» está escrita con el controlador de "
                        "idioma " +
                        Quoted(header.languageDriver) +
                        ", que Travalen no sabe leer. Guárdela con el controlador de Windows "
                        "(DBWINUS0) o con uno de las páginas de códigos 437 u 850.");
  }

  CodePage CodePageOf(const Column& column) const {
    return column.kind == ColumnKind::Character ? TextCodePage() : CodePage::Windows1252;
  }

  // A field's name for messages (the names of other writers' tables may hold any byte).
  std::string Name(int field) const {
    return Cp1252ToUtf8(header.fields[static_cast<std::size_t>(field)].name);
  }

  void CheckRow(std::size_t row, int field) const {
    if (row >= live.size()) {
      Fail("no existe la fila " + std::to_string(row + 1) + " (tiene " +
           std::to_string(live.size()) + ")");
    }
    if (field < 0 || static_cast<std::size_t>(field) >= header.columns.size()) {
      Fail("no existe el campo número " + std::to_string(field + 1));
    }
    CheckReadable(field);
  }

  std::string_view Raw(std::string_view record, int field) const {
    const Column& column = ColumnAt(field);
    return record.substr(1 + column.offset, column.width);
  }

  // `rowNumber` counts from 1 and only serves the messages.
  [[noreturn]] void BadValue(std::size_t rowNumber, int field, const char* what,
                             std::string_view raw) const {
    throw TravalenError("En la tabla " + TableName(path) + ", fila " + std::to_string(rowNumber) +
                        ", el campo " + Name(field) + " " + what + ": " +
                        Quoted(std::string(WithoutPadding(raw))));
  }

  void TextOf(std::string_view record, int field, std::string& out) const {
    const Column& column = ColumnAt(field);
    ReadText(column, CodePageOf(column), Raw(record, field), out);
  }

  std::int32_t IntegerOf(std::string_view record, int field, std::size_t rowNumber) const {
    const std::string_view raw = Raw(record, field);
    const std::optional<std::int32_t> value = ReadInteger(ColumnAt(field), raw);
    if (!value) BadValue(rowNumber, field, "no es un número entero", raw);
    return *value;
  }

  double FloatOf(std::string_view record, int field, std::size_t rowNumber) const {
    const std::string_view raw = Raw(record, field);
    const std::optional<double> value = ReadFloat(ColumnAt(field), raw);
    if (!value) BadValue(rowNumber, field, "no es un número", raw);
    return *value;
  }

  // Looks up `field` for a Set* call and checks a row is being edited.
  int FieldToSet(const std::string& field) {
    const int index = Field(field);
    if (!pending) {
      Fail("no hay ninguna fila en edición para asignar el campo " + Cp1252ToUtf8(field) +
           " (falta Append o EditRow)");
    }
    return index;
  }

  // Stores what a codec made of a value into the pending row, or says why the field
  // refused it.
  void Store(int field, const Encoded& encoded) {
    if (const Refusal* refusal = std::get_if<Refusal>(&encoded)) Refuse(field, *refusal);
    const std::string& bytes = std::get<std::string>(encoded);
    std::copy(bytes.begin(), bytes.end(),
              pending->bytes.begin() + static_cast<std::ptrdiff_t>(1 + ColumnAt(field).offset));
    pending->modified = true;
  }

  [[noreturn]] void Refuse(int field, const Refusal& refusal) const {
    const std::string theField = "el campo " + Name(field);
    switch (refusal.why) {
      case Refusal::Why::Text:
        Fail(theField + " no admite el texto " + Quoted(refusal.value));
      case Refusal::Why::Value:
        Fail(theField + " no admite ese valor");
      case Refusal::Why::WholeNumbers:
        Fail(theField + " solo admite números enteros");
      case Refusal::Why::Numbers:
        Fail(theField + " no admite números");
      case Refusal::Why::Logicals:
        Fail(theField + " no admite valores lógicos");
      case Refusal::Why::TooWide:
        Fail("el valor " + Quoted(refusal.value) + " no cabe en el campo " + Name(field) + ", de " +
             std::to_string(ColumnAt(field).width) + " caracteres");
    }
    Fail(theField + " no admite ese valor");
  }

  // A row as Append begins it: every field blank.
  std::string BlankRecord() const {
    // A blank for a type we do not know may be no valid value of it (an autoincrement
    // needs the next number), so such a table gets no new rows from us.
    for (std::size_t i = 0; i < header.columns.size(); ++i) CheckReadable(static_cast<int>(i));
    std::string bytes(header.recordLength, ' ');
    bytes[0] = kLiveRowFlag;
    for (const Column& column : header.columns) {
      const std::string blank = BlankValue(column);
      std::copy(blank.begin(), blank.end(),
                bytes.begin() + static_cast<std::ptrdiff_t>(1 + column.offset));
    }
    return bytes;
  }

  TableStorage& Storage() {
    if (!storage) storage = MakeStorage(storageFactory, path, /*create=*/false);
    return *storage;
  }

  // Writes the pending row so that the file is a valid table after every step: first the
  // record (and, for a new row, the end-of-file marker after it), then the header's row
  // count and date. A failure before the count is written leaves the table as it was
  // before this post. The memory is changed only once the file is.
  void Post() {
    if (!pending) return;
    const std::size_t stored = pending->row ? live[*pending->row] : StoredCount();
    const std::size_t newCount = pending->row ? StoredCount() : StoredCount() + 1;
    WriteNamingFile(path, "No se ha podido guardar una fila en la tabla", [&] {
      TableStorage& out = Storage();
      const std::uint64_t at =
          header.headerLength + static_cast<std::uint64_t>(stored) * header.recordLength;
      std::string bytes = pending->bytes;
      if (!pending->row) bytes += kEndOfFileMarker;
      try {
        out.WriteAt(at, bytes.data(), bytes.size());
      } catch (...) {
        // A new row goes where the end marker stood. When the disk fills up part way, the
        // marker goes back: readers that trust the row count (dBase) do not see the half
        // row, and neither do those that read up to the marker (dbfread). Putting one byte
        // back needs no new room on the disk; if even that fails, the first error counts.
        if (!pending->row) {
          try {
            out.WriteAt(at, &kEndOfFileMarker, 1);
          } catch (...) {
          }
        }
        throw;
      }
      if (headerDate.empty()) headerDate = HeaderDate();
      std::string header = headerDate;
      header.resize(kDateAndCountSize);
      WriteLe(header, kRecordCountOffset - kDateOffset, static_cast<std::uint32_t>(newCount), 4);
      out.WriteAt(kDateOffset, header.data(), header.size());
      out.Flush();
    });
    if (pending->row) {
      std::copy(pending->bytes.begin(), pending->bytes.end(),
                records.begin() + static_cast<std::ptrdiff_t>(stored * header.recordLength));
    } else {
      records += pending->bytes;
      live.push_back(stored);
    }
    pending.reset();
  }

  // What editing another row, appending again or closing does to a pending row: a row with
  // values set is posted, a row left untouched is dropped, as dBase programs do.
  void Settle() {
    if (!pending) return;
    if (pending->modified) {
      Post();
    } else {
      pending.reset();
    }
  }

  // What the destructor does. A row still pending is posted as Close does, unless an
  // exception is unwinding the code that was writing it: that row was never finished and
  // must not reach the file. Errors cannot leave a destructor; whoever needs to know that
  // the last row reached the disk calls Close or Post, which throw.
  void SettleQuietly() noexcept {
    if (pending && std::uncaught_exceptions() > uncaughtAtOpen) pending.reset();
    try {
      Settle();
    } catch (...) {
    }
  }
};

DbfTable::DbfTable(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
DbfTable::DbfTable(DbfTable&&) noexcept = default;

DbfTable& DbfTable::operator=(DbfTable&& other) noexcept {
  if (this != &other) {
    if (impl_) impl_->SettleQuietly();
    impl_ = std::move(other.impl_);
  }
  return *this;
}

DbfTable::~DbfTable() {
  if (impl_) impl_->SettleQuietly();
}

namespace {

// Reads `size` bytes at `offset`; the size was checked against the file's beforehand, so
// coming up short means the file changed or cannot be read.
std::string ReadBytes(std::ifstream& in, const fs::path& file, std::uint64_t offset,
                      std::size_t size) {
  std::string bytes(size, '\0');
  in.seekg(static_cast<std::streamoff>(offset));
  in.read(bytes.data(), static_cast<std::streamsize>(size));
  if (!in || static_cast<std::size_t>(in.gcount()) != size) {
    throw TravalenError("No se puede leer la tabla «" + PathUtf8(file) +
                        "». Compruebe que ningún otro programa la tiene abierta.");
  }
  return bytes;
}

}  // namespace

DbfTable DbfTable::Open(const fs::path& file, const StorageFactory& storage) {
  std::error_code error;
  if (!fs::is_regular_file(file, error)) {
    throw TravalenError("No existe la tabla «" + PathUtf8(file) + "».");
  }
  std::ifstream in(file, std::ios::binary);
  const std::uintmax_t fileSize = fs::file_size(file, error);
  if (!in.is_open() || error) {
    throw TravalenError("No se puede leer la tabla «" + PathUtf8(file) +
                        "». Compruebe que ningún otro programa la tiene abierta.");
  }
  // Only the header and the rows it declares are read: whatever a file holds beyond them
  // (another program's leftovers, or gigabytes of padding) is no part of the table and
  // must cost neither the time nor the memory to read it.
  const std::string data = ReadBytes(
      in, file, 0, static_cast<std::size_t>(std::min<std::uintmax_t>(fileSize, kMaxHeaderLength)));
  Header header = ReadHeader(data, fileSize, file);

  auto impl = std::make_unique<Impl>();
  impl->path = file;
  impl->storageFactory = storage;
  try {
    impl->records = ReadBytes(in, file, header.headerLength,
                              static_cast<std::size_t>(header.rowCount * header.recordLength));
    impl->live.reserve(static_cast<std::size_t>(header.rowCount));
  } catch (const std::bad_alloc&) {
    // Within the bounds ReadHeader keeps, but more than this machine can hold now.
    throw TravalenError("No queda memoria para leer las " + std::to_string(header.rowCount) +
                        " filas de la tabla «" + PathUtf8(file) +
                        "». Cierre otros programas y vuelva a intentarlo.");
  }
  for (std::size_t stored = 0; stored < header.rowCount; ++stored) {
    if (impl->records[stored * header.recordLength] != kDeletedRowFlag) {
      impl->live.push_back(stored);
    }
  }
  impl->header = std::move(header);
  return DbfTable(std::move(impl));
}

DbfTable DbfTable::OpenIn(const fs::path& dir, const std::string& name,
                          const StorageFactory& storage) {
  const std::optional<fs::path> file = FindTableFile(dir, name);
  if (!file) {
    throw TravalenError("No se encuentra la tabla " + Quoted(name) + " en la carpeta «" +
                        PathUtf8(dir) + "».");
  }
  return Open(*file, storage);
}

namespace {

// The state of a table; only an object whose table was moved elsewhere has none.
template <typename State>
State& Checked(const std::unique_ptr<State>& state) {
  if (!state) throw TravalenError("La tabla ya no está abierta.");
  return *state;
}

}  // namespace

const fs::path& DbfTable::Path() const {
  Impl& t = Checked(impl_);
  return t.path;
}

const std::vector<FieldDef>& DbfTable::Fields() const {
  Impl& t = Checked(impl_);
  return t.header.fields;
}

bool DbfTable::HasField(const std::string& name) const {
  Impl& t = Checked(impl_);
  return std::any_of(t.header.fields.begin(), t.header.fields.end(),
                     [&](const FieldDef& def) { return EqualsIgnoreAsciiCase(def.name, name); });
}

int DbfTable::FieldIndex(const std::string& name) const {
  Impl& t = Checked(impl_);
  return t.Field(name);
}

std::size_t DbfTable::RowCount() const {
  Impl& t = Checked(impl_);
  return t.live.size();
}

std::string DbfTable::TextAt(std::size_t row, int field) const {
  std::string text;
  TextInto(row, field, text);
  return text;
}

void DbfTable::TextInto(std::size_t row, int field, std::string& out) const {
  Impl& t = Checked(impl_);
  t.CheckRow(row, field);
  t.TextOf(t.Record(row), field, out);
}

std::int32_t DbfTable::IntegerAt(std::size_t row, int field) const {
  Impl& t = Checked(impl_);
  t.CheckRow(row, field);
  return t.IntegerOf(t.Record(row), field, row + 1);
}

double DbfTable::FloatAt(std::size_t row, int field) const {
  Impl& t = Checked(impl_);
  t.CheckRow(row, field);
  return t.FloatOf(t.Record(row), field, row + 1);
}

bool DbfTable::LogicalAt(std::size_t row, int field) const {
  Impl& t = Checked(impl_);
  t.CheckRow(row, field);
  return ReadLogical(t.ColumnAt(field), t.Raw(t.Record(row), field));
}

std::string DbfTable::RawAt(std::size_t row, int field) const {
  Impl& t = Checked(impl_);
  t.CheckRow(row, field);
  return std::string(t.Raw(t.Record(row), field));
}

void DbfTable::Append() {
  Impl& t = Checked(impl_);
  t.Settle();
  t.pending = Impl::Pending{t.BlankRecord(), std::nullopt, false};
}

void DbfTable::EditRow(std::size_t row) {
  Impl& t = Checked(impl_);
  t.Settle();
  if (row >= t.live.size()) {
    t.Fail("no existe la fila " + std::to_string(row + 1) + " que modificar (tiene " +
           std::to_string(t.live.size()) + ")");
  }
  t.pending = Impl::Pending{std::string(t.Record(row)), row, false};
}

bool DbfTable::Pending() const {
  Impl& t = Checked(impl_);
  return t.pending.has_value();
}

void DbfTable::SetText(const std::string& field, const std::string& value) {
  Impl& t = Checked(impl_);
  const int index = t.FieldToSet(field);
  const Column& column = t.ColumnAt(index);
  t.Store(index, EncodeText(column, t.CodePageOf(column), value));
}

void DbfTable::SetInteger(const std::string& field, std::int32_t value) {
  Impl& t = Checked(impl_);
  const int index = t.FieldToSet(field);
  t.Store(index, EncodeInteger(t.ColumnAt(index), value));
}

void DbfTable::SetFloat(const std::string& field, double value) {
  Impl& t = Checked(impl_);
  const int index = t.FieldToSet(field);
  t.Store(index, EncodeFloat(t.ColumnAt(index), value));
}

void DbfTable::SetLogical(const std::string& field, bool value) {
  Impl& t = Checked(impl_);
  const int index = t.FieldToSet(field);
  t.Store(index, EncodeLogical(t.ColumnAt(index), value));
}

void DbfTable::Post() {
  Impl& t = Checked(impl_);
  t.Post();
}

void DbfTable::Cancel() {
  Impl& t = Checked(impl_);
  t.pending.reset();
}

// Posts a row with values set and lets the file go; the rows stay readable, and a later
// write opens the file again.
void DbfTable::Close() {
  Impl& t = Checked(impl_);
  t.Settle();
  t.storage.reset();
}

}  // namespace travalen
