// Sections: construction | rows | saving | folding | printing
//
// What is done with XML lives in the workbook module behind WorkbookDocument; here is what
// a workbook does with its file: the lock, reading, keeping a damaged file aside, merging
// and replacing the file whole.

#include "results/ResultsWorkbook.h"

#include "platform/Debug.h"
#include "platform/Printer.h"
#include "platform/Text.h"
#include "results/KeptAside.h"
#include "results/NarrowText.h"
#include "results/RecordDrops.h"
#include "results/ResultsFile.h"
#include "results/WorkbookDocument.h"
#include "results/WorkbookModule.h"
#include "results/WorksheetName.h"

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>
#include <ctime>
#include <filesystem>
#include <map>
#include <new>
#include <optional>
#include <stdexcept>
#include <string_view>

namespace fs = std::filesystem;

namespace {

// A text as it is stored in the workbook: narrowed to the code page, then widened again.
std::wstring Stored(std::wstring_view text) { return WidenText(NarrowText(text)); }

// Why a file that was read is no workbook, in the words the screens use. Spreadsheets of
// other formats under the workbook's name are told apart by their first bytes.
std::wstring WhyUnusable(std::string_view bytes, WorkbookDocument::Parsed parsed)
{
    static constexpr std::string_view ole2 { "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8 };
    static constexpr std::string_view zip { "PK\x03\x04", 4 };
    if (bytes.empty())
        return L"файл пуст";
    if (bytes.substr(0, ole2.size()) == ole2)
        return L"это двоичный файл Excel 97–2003, а не таблица XML 2003";
    if (bytes.substr(0, zip.size()) == zip) {
        const std::string_view start = bytes.substr(0, 200);
        if (start.find("application/vnd.oasis.opendocument") != std::string_view::npos)
            return L"это файл OpenDocument (.ods), а не таблица XML 2003";
        if (start.find("[Content_Types].xml") != std::string_view::npos)
            return L"это файл Excel 2007 (.xlsx), а не таблица XML 2003";
        return L"это архив ZIP, а не таблица XML 2003";
    }
    if (parsed == WorkbookDocument::Parsed::NotWorkbook)
        return L"это XML, но не таблица XML 2003";
    return L"файл повреждён: это не правильный XML";
}

} // namespace

// ---- Construction ---------------------------------------------------------------------------

struct ResultsWorkbook::Document {
    std::unique_ptr<WorkbookDocument> xml;
    std::wstring filePath;
    fs::path file;
    std::wstring pupilName;
    std::wstring worksheetName;
    // The version of the file that `xml` holds, rows and all; empty when `xml` differs from
    // every version on the disk (nothing read yet, or rows appended that no save wrote).
    std::optional<ResultsFile::FileIdentity> loaded {};
    // The file at the own path is unusable and could not be moved aside, or belongs to an
    // account that does not let this one read it: never write over it.
    bool protectedFile { false };
    // Why a save does not write over the protected file.
    std::wstring protectedMessage {};

    // Reads the file as it is on the disk now into `xml`; the template when there is none. An
    // unusable file is moved aside first when `mayMoveAside` (the caller holds the lock), and
    // otherwise protected from being written over. `notice` gets what the user should know.
    void Load(bool mayMoveAside, std::wstring& notice)
    {
        loaded.reset();
        protectedFile = false;
        std::string bytes;
        int error = 0;
        std::string problem;
        std::wstring why;
        const std::optional<ResultsFile::FileIdentity> before = ResultsFile::IdentityOf(file);
        const ResultsFile::ReadResult read = ResultsFile::ReadWhole(file, bytes, error);
        if (read == ResultsFile::ReadResult::Read) {
            std::wstring xmlProblem;
            const WorkbookDocument::Parsed parsed = xml->Parse(bytes, filePath, xmlProblem);
            if (parsed == WorkbookDocument::Parsed::Workbook) {
                loaded = before;
                return;
            }
            problem = WideToUtf8(xmlProblem);
            why = WhyUnusable(bytes, parsed);
        } else if (read == ResultsFile::ReadResult::Unreadable) {
            if (ResultsFile::IsPermissionError(error)) {
                // Not damaged: another account's file this one may not read. Its owner (or
                // the teacher) can mend that; moving it is not this program's business.
                DebugOutput("results file " + file.string() + ": no permission to read it");
                protectedFile = true;
                protectedMessage = ResultsFile::NoAccessText(file, filePath);
                notice = protectedMessage;
                xml->UseTemplate();
                return;
            }
            problem = "cannot be read (errno " + std::to_string(error) + ")";
            why = error == EISDIR ? L"на месте файла папка" : L"файл не читается: " + ResultsFile::ErrorText(error);
        }

        if (read != ResultsFile::ReadResult::Absent) {
            // Whatever is there may be a teacher's only copy: move it aside before starting anew.
            DebugOutput("results file " + file.string() + ": " + problem);
            int keepError = EAGAIN;
            std::optional<fs::path> kept;
            const auto now = static_cast<int64_t>(std::time(nullptr));
            if (mayMoveAside)
                kept = ResultsFile::KeepAside(file, now, keepError);
            if (kept) {
                // Every copy that starts on this folder shows it until the teacher moves it.
                if (!KeptAside::WriteNote(*kept, now, why))
                    DebugOutput("no note for the kept file " + kept->string());
                notice = L"Файл результатов не удалось прочитать (" + why + L"); он сохранён как «"
                    + Utf8ToWide(kept->string()) + L"», начат новый файл.";
            } else {
                protectedFile = true;
                protectedMessage = L"Результаты не сохранены: файл «" + filePath
                    + L"» не удалось прочитать, и он не будет перезаписан.";
                notice = L"Файл результатов «" + filePath + L"» не удалось прочитать"
                    + (mayMoveAside ? L" (" + ResultsFile::ErrorText(keepError) + L")" : std::wstring()) 
                    + L"; он не будет перезаписан.";
            }
        }
        xml->UseTemplate();
    }

    // Finds the pupil's worksheet (the same name in any letter case, or the sheet the pupil
    // had under the narrowed names of earlier versions, which is renamed), adding it with its
    // table and two columns when the workbook has none.
    void SelectWorksheet()
    {
        const std::wstring name = AsXmlText(worksheetName);
        const std::wstring earlierName = AsXmlText(EarlierWorksheetName(pupilName));
        const std::vector<std::wstring> sheets = xml->WorksheetNames();
        std::optional<size_t> sameInAnyCase;
        std::optional<size_t> earlier;
        for (size_t i = 0; i < sheets.size(); ++i) {
            if (sheets[i] == name) {
                xml->SelectWorksheet(i);
                return;
            }
            if (!sameInAnyCase && SameWorksheetName(sheets[i], worksheetName))
                sameInAnyCase = i;
            if (!earlier && !earlierName.empty() && sheets[i] == earlierName)
                earlier = i;
        }
        if (sameInAnyCase) {
            xml->SelectWorksheet(*sameInAnyCase);
            return;
        }
        if (earlier) {
            // The old name breaks the spreadsheet rules; the pupil's sheet takes the new one.
            xml->SelectWorksheet(*earlier);
            xml->RenameWorksheet(name);
            return;
        }
        xml->AddWorksheet(name);
    }

    // Appends `row` to the pupil's table.
    void AppendRow(const HeldRow& row)
    {
        if (row.empty)
            xml->AppendRow(true, {}, {}, {});
        else
            xml->AppendRow(false, Stored(row.label), Stored(row.value), Stored(row.type));
    }

    // The whole document as UTF-8 bytes; false when the XML library fails.
    bool Serialise(std::string& bytes)
    {
        std::wstring problem;
        if (xml->Serialise(bytes, problem))
            return true;
        DebugOutput(L"results not serialised: " + problem);
        return false;
    }
};

ResultsWorkbook::ResultsWorkbook(const std::wstring& path, const std::wstring& pupilName, std::chrono::milliseconds lockWait)
    : document(std::make_unique<Document>())
{
    Document& d = *document;
    // Throws when the workbook module cannot be loaded or the XML library cannot start.
    d.xml = NewWorkbookDocument();
    d.filePath = path;
    d.file = fs::path(WideToUtf8(path));
    d.pupilName = pupilName;
    d.worksheetName = WorksheetNameFor(pupilName);
    int lockError = 0;
    // Moving a damaged file aside only under the lock: another copy may be replacing it.
    const auto lock = ResultsFile::WorkbookLock::Acquire(d.file, lockWait, lockError);
    d.Load(lock != nullptr, openMessage);
    // A worksheet added (or renamed) here is what the next save writes anyway, so the
    // document still stands for the file it was read from.
    d.SelectWorksheet();
}

ResultsWorkbook::~ResultsWorkbook() = default;

std::wstring ResultsWorkbook::FilePath() const { return document->filePath; }

std::wstring ResultsWorkbook::WorksheetName() const { return document->worksheetName; }

// ---- Rows -----------------------------------------------------------------------------------

void ResultsWorkbook::AddRow(const std::wstring& label, const std::wstring& value, const std::wstring& type)
{
    held.push_back(HeldRow { false, label, value, type });
}

void ResultsWorkbook::AddEmptyRow() { held.push_back(HeldRow { true, {}, {}, {} }); }

// ---- Saving ---------------------------------------------------------------------------------

ResultsStatus ResultsWorkbook::Merge(bool write)
{
    Document& d = *document;
    int lockError = 0;
    std::unique_ptr<ResultsFile::WorkbookLock> lock;
    if (write) {
        lock = ResultsFile::WorkbookLock::Acquire(d.file, kLockWait, lockError);
        // The folder went (a teacher cleared it away): it is made again, one level only.
        if (lock == nullptr && lockError == ENOENT && !d.file.parent_path().empty()
            && ::mkdir(d.file.parent_path().c_str(), 0777) == 0)
            lock = ResultsFile::WorkbookLock::Acquire(d.file, kLockWait, lockError);
        if (lock == nullptr)
            DebugOutput("results lock " + ResultsFile::LockPathFor(d.file).string() + ": errno " + std::to_string(lockError));
    }
    try {
        // Another copy may have written the file since: start from what is on the disk now.
        if (!d.loaded || ResultsFile::IdentityOf(d.file) != d.loaded) {
            std::wstring notice;
            d.Load(lock != nullptr, notice);
            if (!notice.empty())
                openMessage = notice;
        }
        d.SelectWorksheet();
        for (const HeldRow& row : held)
            d.AppendRow(row);
        // The rows are in the document now; until a write puts them on the disk, the disk differs.
        d.loaded.reset();
    } catch (const std::bad_alloc&) {
        return ResultsStatus::Failure(L"Результаты не сохранены: не хватило памяти.");
    } catch (const std::runtime_error& e) {
        DebugOutput(std::string("results not merged: ") + e.what());
        return ResultsStatus::Failure(L"Результаты не сохранены: ошибка записи XML.");
    }

    if (!write)
        return ResultsStatus {};
    if (d.protectedFile)
        return ResultsStatus::Failure(d.protectedMessage);
    if (lock == nullptr)
        return ResultsStatus::Failure(L"Результаты не сохранены в «" + d.filePath + L"»: "
            + ResultsFile::ErrorText(lockError) + L".");

    std::string bytes;
    if (!d.Serialise(bytes))
        return ResultsStatus::Failure(L"Результаты не сохранены: ошибка записи XML.");
    if (const int error = ResultsFile::ReplaceWhole(d.file, bytes); error != 0) {
        DebugOutput("results not saved to " + d.file.string() + ": errno " + std::to_string(error));
        // A folder this account may write, but another account's file it may not replace (the
        // sticky bit): the message names whose file it is.
        const fs::path folder = d.file.parent_path().empty() ? fs::path(".") : d.file.parent_path();
        if (ResultsFile::IsPermissionError(error) && ::access(folder.c_str(), W_OK) == 0)
            return ResultsStatus::Failure(ResultsFile::NoAccessText(d.file, d.filePath));
        return ResultsStatus::Failure(
            L"Результаты не сохранены в «" + d.filePath + L"»: " + ResultsFile::ErrorText(error) + L".");
    }
    held.clear();
    d.loaded = ResultsFile::IdentityOf(d.file);
    return ResultsStatus {};
}

ResultsStatus ResultsWorkbook::Save(const std::wstring& path)
{
    Document& d = *document;
    if (path.empty() || path == d.filePath)
        return Merge(true);

    // A copy elsewhere: the record as the own file holds it, with this copy's rows.
    if (!writesOwnFile || !Merge(true).ok)
        Merge(false);
    std::string bytes;
    if (!d.Serialise(bytes))
        return ResultsStatus::Failure(L"Результаты не сохранены: ошибка записи XML.");
    const fs::path target(WideToUtf8(path));
    if (const int error = ResultsFile::ReplaceWhole(target, bytes); error != 0) {
        DebugOutput("results not saved to " + target.string() + ": errno " + std::to_string(error));
        return ResultsStatus::Failure(
            L"Результаты не сохранены в «" + path + L"»: " + ResultsFile::ErrorText(error) + L".");
    }
    return ResultsStatus {};
}

// ---- Folding --------------------------------------------------------------------------------
//
// The workbook lists the entries it holds in a custom document property: "since@<time>"
// (when the list was begun) followed by "<entry id>@<time it was first held>" for each. The
// list is written with the rows, in the same file, so that the two cannot disagree. A
// spreadsheet program may drop the property when a teacher saves the file; entries recorded
// before the list was begun are then looked for by their rows in the pupil's worksheet.

namespace {

struct Ledger {
    int64_t since { 0 };
    std::map<std::string, int64_t> held {};
};

bool ParseNumber(std::string_view text, int64_t& value)
{
    if (text.empty() || text.size() > 18)
        return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

Ledger ParseLedger(const std::wstring& text)
{
    Ledger ledger;
    const std::string narrow = WideToUtf8(text);
    size_t start = 0;
    while (start < narrow.size()) {
        size_t end = narrow.find_first_of(" \t\r\n", start);
        if (end == std::string::npos)
            end = narrow.size();
        const std::string_view token(narrow.data() + start, end - start);
        start = end + 1;
        const size_t at = token.rfind('@');
        int64_t time = 0;
        if (at == std::string_view::npos || !ParseNumber(token.substr(at + 1), time))
            continue;
        const std::string_view name = token.substr(0, at);
        if (name == "since") {
            ledger.since = time;
        } else if (IsRecordEntryId(name)) {
            auto [it, added] = ledger.held.emplace(std::string(name), time);
            if (!added)
                it->second = std::min(it->second, time);
        }
    }
    return ledger;
}

std::wstring LedgerText(const Ledger& ledger)
{
    std::string text = "since@" + std::to_string(ledger.since);
    for (const auto& [id, time] : ledger.held)
        text += " " + id + "@" + std::to_string(time);
    return Utf8ToWide(text);
}

// The wall-clock second at which the entry `id` was recorded (its third part); 0 when the id
// does not say.
int64_t RecordedAt(const std::string& id)
{
    const size_t first = id.find('.');
    const size_t second = first == std::string::npos ? first : id.find('.', first + 1);
    const size_t third = second == std::string::npos ? second : id.find('.', second + 1);
    if (third == std::string::npos || third - second - 1 != 10)
        return 0;
    int64_t seconds = 0;
    for (size_t i = second + 1; i < third; ++i) {
        const char c = id[i];
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0)
            return 0;
        seconds = seconds << 4 | digit;
    }
    return seconds;
}

int64_t WallClock() { return static_cast<int64_t>(std::time(nullptr)); }

// The entry's rows as the pupil's table holds them: the texts of their Data elements.
std::vector<std::vector<std::wstring>> TableForm(const RecordEntry& entry)
{
    std::vector<std::vector<std::wstring>> rows;
    for (const RecordRow& row : entry.rows) {
        if (row.empty)
            rows.emplace_back();
        else
            rows.push_back({ AsXmlText(Stored(row.label)), AsXmlText(Stored(row.value)) });
    }
    return rows;
}

// Where `rows` stand, one after the other, in `table` at or after `from`.
std::optional<size_t> FindRows(const std::vector<std::vector<std::wstring>>& table,
    const std::vector<std::vector<std::wstring>>& rows, size_t from)
{
    if (rows.empty())
        return std::nullopt;
    for (size_t at = from; at + rows.size() <= table.size(); ++at) {
        if (std::equal(rows.begin(), rows.end(), table.begin() + static_cast<std::ptrdiff_t>(at)))
            return at;
    }
    return std::nullopt;
}

// A ledger entry is forgotten after this long when its drop file is gone: an entry is never
// delivered again so late.
constexpr int64_t kLedgerMemory = 60LL * 24 * 3600;

} // namespace

ResultsWorkbook::FoldResult ResultsWorkbook::Fold(
    const std::wstring& path, const std::vector<RecordEntry>& own, const FoldOptions& options)
{
    FoldResult result;
    int64_t (*now)() = options.now != nullptr ? options.now : WallClock;
    Document d;
    d.filePath = path;
    d.file = fs::path(WideToUtf8(path));
    const fs::path folder = d.file.parent_path().empty() ? fs::path(".") : d.file.parent_path();
    int listError = 0;
    const std::vector<RecordDrops::Drop> drops = RecordDrops::List(d.file, listError);
    if (listError != 0) {
        result.status = ResultsStatus::Failure(
            L"Результаты не сохранены в «" + path + L"»: " + ResultsFile::ErrorText(listError) + L".");
        return result;
    }
    std::map<std::string, const RecordEntry*> candidates;
    std::set<std::string> dropIds;
    for (const RecordDrops::Drop& drop : drops) {
        candidates.emplace(drop.entry.id, &drop.entry);
        dropIds.insert(drop.entry.id);
    }
    std::set<std::string> ownIds;
    for (const RecordEntry& entry : own) {
        candidates.emplace(entry.id, &entry);
        ownIds.insert(entry.id);
    }

    // Nothing to fold: the workbook is left as it is, not even made.
    if (candidates.empty())
        return result;
    try {
        d.xml = NewWorkbookDocument();
    } catch (const std::exception& e) {
        DebugOutput(std::string("results fold: ") + e.what());
        result.status = ResultsStatus::Failure(L"Не удалось открыть файл результатов «" + path + L"».");
        return result;
    }

    int lockError = 0;
    auto lock = ResultsFile::WorkbookLock::Acquire(d.file, options.lockWait, lockError);
    // The folder went (a teacher cleared it away): it is made again, one level only.
    if (lock == nullptr && lockError == ENOENT && !d.file.parent_path().empty()
        && ::mkdir(d.file.parent_path().c_str(), 0777) == 0)
        lock = ResultsFile::WorkbookLock::Acquire(d.file, options.lockWait, lockError);
    if (lock == nullptr) {
        if (lockError == ENOLCK || lockError == EINVAL)
            result.status = ResultsStatus::Failure(L"Результаты не сохранены: папка " + Utf8ToWide(folder.string())
                + L" не поддерживает блокировку файлов.");
        else
            result.status = ResultsStatus::Failure(
                L"Результаты не сохранены в «" + path + L"»: " + ResultsFile::ErrorText(lockError) + L".");
        return result;
    }

    const auto readAt = std::chrono::steady_clock::now();
    const int64_t foldTime = now();
    bool changed = false;
    Ledger ledger;
    try {
        d.Load(true, result.notice);
        RecordSteps::Reached("workbook-read");
        if (d.protectedFile) {
            result.status = ResultsStatus::Failure(L"Результаты не сохранены: файл «" + d.filePath
                + L"» не удалось прочитать, и он не будет перезаписан.");
            return result;
        }
        const std::optional<std::wstring> ledgerText = d.xml->CustomProperty(kFoldedProperty);
        if (ledgerText) {
            ledger = ParseLedger(*ledgerText);
        } else {
            // Begun now: whatever was recorded before is looked for by its rows.
            ledger.since = foldTime;
            changed = true;
        }
        // Per worksheet, where the rows of the last entry found by its rows ended: entries are
        // looked for in the order they were recorded.
        std::map<std::wstring, size_t> searchFrom;
        for (const auto& [id, entry] : candidates) {
            if (ledger.held.count(id) != 0)
                continue;
            d.pupilName = entry->pupilName;
            d.worksheetName = WorksheetNameFor(entry->pupilName);
            d.SelectWorksheet();
            bool present = false;
            if (RecordedAt(id) < ledger.since) {
                const auto table = d.xml->TableRows();
                const auto rows = TableForm(*entry);
                size_t& from = searchFrom[d.worksheetName];
                if (table) {
                    if (const auto at = FindRows(*table, rows, from)) {
                        present = true;
                        from = *at + rows.size();
                    }
                }
            }
            if (!present) {
                for (const RecordRow& row : entry->rows)
                    d.AppendRow(HeldRow { row.empty, row.label, row.value, row.type });
                if (ownIds.count(id) != 0)
                    result.replaced = true;
            }
            ledger.held.emplace(id, foldTime);
            changed = true;
        }
        // Entries whose drop file went long ago are never delivered again: forget them.
        for (auto it = ledger.held.begin(); it != ledger.held.end();) {
            if (dropIds.count(it->first) == 0 && ownIds.count(it->first) == 0 && foldTime - it->second > kLedgerMemory) {
                it = ledger.held.erase(it);
                changed = true;
            } else {
                ++it;
            }
        }
        if (changed)
            d.xml->SetCustomProperty(kFoldedProperty, LedgerText(ledger));
    } catch (const std::bad_alloc&) {
        result.status = ResultsStatus::Failure(L"Результаты не сохранены: не хватило памяти.");
        return result;
    } catch (const std::runtime_error& e) {
        DebugOutput(std::string("results not folded: ") + e.what());
        result.status = ResultsStatus::Failure(L"Результаты не сохранены: ошибка записи XML.");
        return result;
    }

    if (changed) {
        std::string bytes;
        if (!d.Serialise(bytes)) {
            result.status = ResultsStatus::Failure(L"Результаты не сохранены: ошибка записи XML.");
            return result;
        }
        // Past the bound, a drop file this fold did not see may have gone meanwhile.
        if (std::chrono::steady_clock::now() - readAt > options.bound) {
            result.status = ResultsStatus::Failure(L"Результаты не сохранены в «" + path + L"»: папка отвечает слишком медленно.");
            return result;
        }
        if (const int error = ResultsFile::ReplaceWhole(d.file, bytes); error != 0) {
            DebugOutput("results not folded into " + d.file.string() + ": errno " + std::to_string(error));
            result.status = ResultsStatus::Failure(
                L"Результаты не сохранены в «" + path + L"»: " + ResultsFile::ErrorText(error) + L".");
            return result;
        }
        result.wrote = true;
        RecordSteps::Reached("workbook-replaced");
    }
    for (const auto& [id, entry] : candidates)
        result.held.insert(id);
    // A drop file goes when the workbook on the disk has held its entry longer than any fold
    // that might not have seen it can take.
    for (const std::string& id : dropIds) {
        const auto it = ledger.held.find(id);
        if (it != ledger.held.end() && foldTime - it->second > options.retention.count()) {
            RecordDrops::Remove(d.file, id);
            RecordSteps::Reached("drop-removed");
        }
    }
    return result;
}

// ---- Printing -------------------------------------------------------------------------------

ResultsStatus ResultsWorkbook::Print(IMPrinterDC* printer, const PrintHeader& header)
{
    if (printer == nullptr)
        return ResultsStatus::Failure(L"Принтер не выбран.");
    Document& d = *document;
    // The record as the own file holds it, with this copy's rows.
    if (!writesOwnFile || !Merge(true).ok)
        Merge(false);
    const std::optional<std::vector<std::vector<std::wstring>>> rows = d.xml->TableRows();
    if (!rows)
        return ResultsStatus::Failure(L"Нечего печатать: в листе ученика нет таблицы.");

    const int32_t pageWidth = printer->PageWidth();
    const int32_t pageHeight = printer->PageHeight();
    const int32_t line = printer->LineHeight();
    const int32_t charWidth = printer->AverageCharWidth();
    const int32_t half = pageWidth / 2;
    auto failed = [printer](const wchar_t* what) {
        const std::wstring reason = printer->LastError();
        printer->AbortDoc();
        return ResultsStatus::Failure(std::wstring(what) + (reason.empty() ? L"." : L": " + reason + L"."));
    };

    if (!printer->StartDoc(L"Print1: Printing")) {
        const std::wstring reason = printer->LastError();
        return ResultsStatus::Failure(L"Печать не началась" + (reason.empty() ? L"." : L": " + reason + L"."));
    }
    if (!printer->StartPage())
        return failed(L"Печать прервана");

    int32_t y = line;
    for (const auto& [label, value] : header) {
        printer->TextOut(charWidth, y, label);
        const int32_t width = printer->TextWidth(label);
        printer->TextOut(charWidth + std::max(half, width + charWidth), y, value);
        y += line;
    }
    y += line;

    for (size_t r = 0; r < rows->size(); ++r) {
        int32_t x = charWidth;
        for (const std::wstring& cell : (*rows)[r]) {
            const std::wstring text = CodePageText(cell);
            printer->TextOut(x, y, text);
            x += std::max(half, printer->TextWidth(text) + charWidth);
        }
        y += line;
        // A new page only when another row is to come, so that no blank sheet ends the job.
        if (y + line >= pageHeight && r + 1 < rows->size()) {
            if (!printer->EndPage() || !printer->StartPage())
                return failed(L"Печать прервана");
            y = line;
        }
    }
    if (!printer->EndPage())
        return failed(L"Печать прервана");
    if (!printer->EndDoc()) {
        const std::wstring reason = printer->LastError();
        return ResultsStatus::Failure(L"Принтер не принял задание" + (reason.empty() ? L"." : L": " + reason + L"."));
    }
    return ResultsStatus {};
}
