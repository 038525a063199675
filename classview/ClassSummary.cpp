/*
 * Builds the class summary as XML Spreadsheet 2003 text and writes it as a whole file.
 * ClassSummaryXml emits two styles and one worksheet with fixed column widths. It then writes a
 * bold heading row from ClassColumnTitle and one row per ClassLine from its Text, typing the
 * figure columns as numbers. Escaped makes each text fit for element content and for attribute
 * values. RunClassSummary is the command-line path: it refreshes a ClassFolder once at the current
 * time and reports its folder problem or its notices to the stream. It then writes the lines
 * through ResultsFile::ReplaceWhole.
 */
#include "classview/ClassSummary.h"

#include "platform/DataFolder.h"
#include "platform/Text.h"
#include "results/ResultsFile.h"
#include "results/WorkbookDocument.h"

#include <cstdlib>
#include <ctime>
#include <ostream>

namespace fs = std::filesystem;

namespace {

// Works on the UTF-8 bytes. The bytes of multibyte characters never equal these ASCII cases and
// pass through unchanged. Newline, carriage return and tab become character references so that
// they keep their value inside an attribute, such as the worksheet name.
std::string Escaped(const std::wstring& text)
{
    std::string out;
    for (const char c : WideToUtf8(AsXmlText(text))) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\n': out += "&#10;"; break;
        case '\r': out += "&#13;"; break;
        case '\t': out += "&#9;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string Cell(const std::wstring& text, bool number, const char* style = nullptr)
{
    std::string cell = "<Cell";
    if (style)
        cell += std::string(" ss:StyleID=\"") + style + "\"";
    // An empty text gives a cell with no Data element, so the sheet shows it blank instead of
    // holding an empty String or Number.
    if (text.empty())
        return cell + "/>";
    return cell + "><Data ss:Type=\"" + (number ? "Number" : "String") + "\">" + Escaped(text) + "</Data></Cell>";
}

} // namespace

std::string ClassSummaryXml(const std::vector<ClassLine>& lines, const std::wstring& worksheetName)
{
    // One width per ClassColumn, in the enum's order.
    static constexpr int widths[kClassColumnCount] = { 160, 100, 100, 200, 90, 80, 110, 60 };
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<?mso-application progid=\"Excel.Sheet\"?>\n"
                      "<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" "
                      "xmlns:o=\"urn:schemas-microsoft-com:office:office\" "
                      "xmlns:x=\"urn:schemas-microsoft-com:office:excel\" "
                      "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">\n"
                      "<Styles><Style ss:ID=\"Default\" ss:Name=\"Normal\"><Font ss:FontName=\"Arial\"/></Style>"
                      "<Style ss:ID=\"head\"><Font ss:FontName=\"Arial\" ss:Bold=\"1\"/></Style></Styles>\n"
                      "<Worksheet ss:Name=\"" + Escaped(worksheetName) + "\">\n<Table>\n";
    for (const int width : widths)
        xml += "<Column ss:AutoFitWidth=\"0\" ss:Width=\"" + std::to_string(width) + "\"/>\n";
    xml += "<Row>";
    for (int c = 0; c < kClassColumnCount; ++c)
        xml += Cell(ClassColumnTitle(static_cast<ClassColumn>(c)), false, "head");
    xml += "</Row>\n";
    for (const ClassLine& line : lines) {
        xml += "<Row>";
        for (int c = 0; c < kClassColumnCount; ++c) {
            const auto column = static_cast<ClassColumn>(c);
            // Relies on the enum's order: Drags, ExtraClicks, InstructionCalls and Seconds come
            // last and are typed Number; the four columns before them are String.
            xml += Cell(line.Text(column), column >= ClassColumn::Drags);
        }
        xml += "</Row>\n";
    }
    xml += "</Table>\n</Worksheet>\n</Workbook>\n";
    return xml;
}

int WriteClassSummary(const fs::path& path, const std::vector<ClassLine>& lines)
{
    return ResultsFile::ReplaceWhole(path, ClassSummaryXml(lines, L"Класс"));
}

fs::path DefaultResultsFolder()
{
    // Only a non-empty value counts. A relative value is made absolute against the current
    // directory; if that fails, the error_code overload returns an empty path.
    if (const char* shared = std::getenv("TIRLAN_RESULTS_DIR"); shared != nullptr && shared[0] != '\0') {
        std::error_code ec;
        return fs::absolute(fs::path(shared), ec);
    }
    const fs::path data = CommonDataFolder();
    // Without a common data folder, the results are looked for in the current directory.
    return data.empty() ? fs::current_path() : data / "TUVO";
}

int RunClassSummary(const fs::path& file, const fs::path& folder, std::ostream& err)
{
    ClassFolder classFolder(folder.empty() ? DefaultResultsFolder() : folder);
    // The same `now` goes to Refresh and to Lines, so the lines agree with what was read.
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    classFolder.Refresh(now);
    // A folder problem stops before anything is written, with exit status 1.
    if (!classFolder.FolderProblem().empty()) {
        err << "tirlan: " << WideToUtf8(classFolder.FolderProblem()) << "\n";
        return 1;
    }
    // Notices are only reported; the summary is still written.
    for (const std::wstring& notice : classFolder.Notices())
        err << "tirlan: " << WideToUtf8(notice) << "\n";
    const int error = WriteClassSummary(file, classFolder.Lines(now));
    if (error != 0) {
        err << "tirlan: " << file.string() << ": " << WideToUtf8(ResultsFile::ErrorText(error)) << "\n";
        return 1;
    }
    return 0;
}
