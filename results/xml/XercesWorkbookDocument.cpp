// The workbook module (tirlan-workbook.so): the workbook's XML document on Xerces-C. The only
// code of the program that includes the XML library; the program loads it when the first
// workbook is opened (results/WorkbookModule.h) and reaches it through WorkbookDocument. The
// library is linked in from its archive without its network reader (XercesOffline.cpp).
//
// Sections: text conversion | the template | the XML library | the spreadsheet namespace |
// the document | entry points

#include "results/WorkbookDocument.h"

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufFormatTarget.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax2/Attributes.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/sax2/SAX2XMLReader.hpp>
#include <xercesc/sax2/XMLReaderFactory.hpp>
#include <xercesc/sax/ErrorHandler.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLEntityResolver.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLResourceIdentifier.hpp>

#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>

namespace X = XERCES_CPP_NAMESPACE;

namespace {

// ---- Text conversion ------------------------------------------------------------------------

// Wide text as the DOM's UTF-16, as AsXmlText has it.
std::u16string ToXml(std::wstring_view text)
{
    std::u16string out;
    out.reserve(text.size());
    for (wchar_t w : AsXmlText(text)) {
        auto c = static_cast<char32_t>(w);
        if (c >= 0x10000) {
            c -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
    }
    return out;
}

std::wstring FromXml(const XMLCh* text)
{
    std::wstring out;
    if (text == nullptr)
        return out;
    for (const XMLCh* p = text; *p != 0; ++p) {
        char32_t c = *p;
        if (c >= 0xD800 && c <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (p[1] - 0xDC00);
            ++p;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        out.push_back(static_cast<wchar_t>(c));
    }
    return out;
}

// Narrow text for an exception's message: ASCII kept, anything else as "?" (the messages of
// the XML library are English).
std::string AsciiMessage(const XMLCh* message)
{
    std::string out;
    for (const XMLCh* p = message; p != nullptr && *p != 0; ++p)
        out.push_back(*p < 0x80 ? static_cast<char>(*p) : '?');
    return out;
}

// ---- The template ---------------------------------------------------------------------------

// A new workbook: the document properties, the window settings and the styles, no worksheet.
// Its items are joined by seven tabs and a space, as the whitespace of the workbook format's
// own template.
#define SEP "\t\t\t\t\t\t\t "
constexpr std::string_view workbookTemplate =
    "<?xml version=\"1.0\"?>" SEP
    "<?mso-application progid=\"Excel.Sheet\"?>" SEP
    "<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\"" SEP
    "xmlns:o=\"urn:schemas-microsoft-com:office:office\"" SEP
    "xmlns:x=\"urn:schemas-microsoft-com:office:excel\"" SEP
    "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\"" SEP
    "xmlns:html=\"http://www.w3.org/TR/REC-html40\">" SEP
    "<DocumentProperties xmlns=\"urn:schemas-microsoft-com:office:office\">" SEP
    "<Version>11.6360</Version>" SEP
    "</DocumentProperties>" SEP
    "<ExcelWorkbook xmlns=\"urn:schemas-microsoft-com:office:excel\">" SEP
    "<WindowHeight>10005</WindowHeight>" SEP
    "<WindowWidth>10005</WindowWidth>" SEP
    "<WindowTopX>120</WindowTopX>" SEP
    "<WindowTopY>135</WindowTopY>" SEP
    "<ProtectStructure>False</ProtectStructure>" SEP
    "<ProtectWindows>False</ProtectWindows>" SEP
    "</ExcelWorkbook>" SEP
    "<Styles>" SEP
    "<Style ss:ID=\"Default\" ss:Name=\"Normal\">" SEP
    "<Alignment ss:Vertical=\"Bottom\"/>" SEP
    "<Borders/>" SEP
    "<Font ss:FontName=\"Arial Cyr\" x:CharSet=\"204\"/>" SEP
    "<Interior/>" SEP
    "<NumberFormat/>" SEP
    "<Protection/>" SEP
    "</Style>" SEP
    "<Style ss:ID=\"s21\">" SEP
    "<NumberFormat ss:Format=\"Short Date\"/>" SEP
    "</Style>" SEP
    "<Style ss:ID=\"s22\">" SEP
    "<NumberFormat ss:Format=\"Short Time\"/>" SEP
    "</Style>" SEP
    "</Styles>" SEP
    "</Workbook>";
#undef SEP
static_assert(workbookTemplate.size() == 1322);

// ---- The XML library ------------------------------------------------------------------------

// One use of the XML library; the library counts its users and shuts down with the last. Its
// count is not guarded: threads (the record's worker and the screen) take turns here.
std::mutex& XercesStartMutex()
{
    static std::mutex mutex;
    return mutex;
}

class XercesUse {
public:
    XercesUse()
    {
        std::lock_guard<std::mutex> lock(XercesStartMutex());
        try {
            X::XMLPlatformUtils::Initialize();
        } catch (const X::XMLException& e) {
            throw std::runtime_error("XML library: " + AsciiMessage(e.getMessage()));
        }
    }
    ~XercesUse()
    {
        std::lock_guard<std::mutex> lock(XercesStartMutex());
        X::XMLPlatformUtils::Terminate();
    }
    XercesUse(const XercesUse&) = delete;
    XercesUse& operator=(const XercesUse&) = delete;
};

// Every external entity reads as empty: a results file never reaches outside itself, neither
// to a local file nor to the network.
class NoExternalEntities final : public X::XMLEntityResolver {
public:
    X::InputSource* resolveEntity(X::XMLResourceIdentifier* resource) override
    {
        static const XMLByte nothing[1] = { 0 };
        const XMLCh* id = resource != nullptr && resource->getSystemId() != nullptr ? resource->getSystemId() : u"";
        return new X::MemBufInputSource(nothing, 0, id, false);
    }
};

// Keeps the first fatal error of a parse.
class ParseErrors final : public X::ErrorHandler {
public:
    void warning(const X::SAXParseException&) override { }
    void error(const X::SAXParseException& e) override { Record(e); }
    void fatalError(const X::SAXParseException& e) override { Record(e); }
    void resetErrors() override
    {
        count = 0;
        first.clear();
    }
    int count { 0 };
    std::wstring first {};

private:
    void Record(const X::SAXParseException& e)
    {
        if (count++ == 0)
            first = FromXml(e.getMessage()) + L" (line " + std::to_wstring(e.getLineNumber()) + L")";
    }
};

// ---- The spreadsheet namespace --------------------------------------------------------------
//
// The workbook's elements and their Name and Type attributes belong to the spreadsheet
// namespace, which a writer may bind to any prefix or make the default: the program's own
// files and Excel's use the default (`<Worksheet ss:Name=...>`), LibreOffice writes
// `<ss:Worksheet>` beside a default `<Table>`, others may pick another prefix. A document is
// read with namespaces; one that is well-formed only without them (a prefix never declared)
// is read as it stands, its names compared as written, as earlier versions did.

constexpr const XMLCh* kSpreadsheetNamespace = u"urn:schemas-microsoft-com:office:spreadsheet";
constexpr const XMLCh* kXmlnsNamespace = u"http://www.w3.org/2000/xmlns/";
constexpr const XMLCh* kOfficeNamespace = u"urn:schemas-microsoft-com:office:office";
constexpr const XMLCh* kDataTypeNamespace = u"uuid:C2F41010-65B3-11d1-A29F-00AA00C14882";

bool Equal(const XMLCh* a, const XMLCh* b) { return X::XMLString::equals(a, b); }

// Whether `node` is the spreadsheet element `localName`: in the spreadsheet namespace, or in
// none (a file that declares no namespace), or, read without namespaces, named so as written.
bool IsSpreadsheetElement(const X::DOMNode* node, const XMLCh* localName)
{
    if (node == nullptr || node->getNodeType() != X::DOMNode::ELEMENT_NODE)
        return false;
    const XMLCh* local = node->getLocalName();
    if (local == nullptr)
        return Equal(node->getNodeName(), localName);
    const XMLCh* space = node->getNamespaceURI();
    return (space == nullptr || Equal(space, kSpreadsheetNamespace)) && Equal(local, localName);
}

// The elements below `below` (not itself) that are the spreadsheet element `localName`, in
// document order; with `first`, only the first. A loop, not recursion: a file may nest deep.
// The walk does not enter an element it found (a worksheet holds no worksheet, a row no
// row), so listing the worksheets of a class's workbook does not read every cell of it.
std::vector<X::DOMElement*> SpreadsheetElements(X::DOMNode* below, const XMLCh* localName, bool first = false)
{
    std::vector<X::DOMElement*> found;
    X::DOMNode* node = below->getFirstChild();
    while (node != nullptr) {
        const bool match = IsSpreadsheetElement(node, localName);
        if (match) {
            found.push_back(static_cast<X::DOMElement*>(node));
            if (first)
                break;
        }
        const bool enter = !match && node->getNodeType() == X::DOMNode::ELEMENT_NODE;
        if (X::DOMNode* child = enter ? node->getFirstChild() : nullptr) {
            node = child;
            continue;
        }
        while (node != below && node->getNextSibling() == nullptr)
            node = node->getParentNode();
        if (node == below)
            break;
        node = node->getNextSibling();
    }
    return found;
}

X::DOMElement* FirstElement(X::DOMElement* below, const XMLCh* localName)
{
    const std::vector<X::DOMElement*> found = SpreadsheetElements(below, localName, true);
    return found.empty() ? nullptr : found.front();
}

// The "ss:"-style name of a spreadsheet attribute in a document read without namespaces.
std::u16string WrittenAttributeName(const XMLCh* localName) { return u"ss:" + std::u16string(localName); }

// Runs work on the document; the XML library's failures leave it as standard exceptions.
template <typename Work>
void OnDocument(Work&& work)
{
    try {
        work();
    } catch (const X::DOMException& e) {
        throw std::runtime_error("XML: " + AsciiMessage(e.getMessage()));
    } catch (const X::XMLException& e) {
        throw std::runtime_error("XML: " + AsciiMessage(e.getMessage()));
    } catch (const X::OutOfMemoryException&) {
        throw std::bad_alloc();
    }
}

// ---- Streaming the tables ---------------------------------------------------------------------
//
// Every worksheet's name and the rows of its first table, read as the parser goes, without a
// document: what a whole class's workbook is read for. It finds what the document's walks
// find: worksheets anywhere below the document element (not inside another worksheet), the
// first table anywhere in a worksheet, rows anywhere in that table (not inside another row),
// and for each the text below each Data element (not inside another Data).

class TableScanner final : public X::DefaultHandler {
public:
    std::vector<WorkbookDocument::SheetRows> sheets {};
    bool rootIsWorkbook { false };

    void startElement(const XMLCh* uri, const XMLCh* local, const XMLCh*, const X::Attributes& attributes) override
    {
        ++depth;
        if (depth == 1) {
            rootIsWorkbook = Is(uri, local, u"Workbook");
            return;
        }
        if (sheetDepth < 0) {
            if (Is(uri, local, u"Worksheet")) {
                sheetDepth = depth;
                tableDone = false;
                const XMLCh* name = attributes.getValue(kSpreadsheetNamespace, u"Name");
                sheets.push_back(WorkbookDocument::SheetRows { FromXml(name), std::nullopt });
            }
            return;
        }
        if (tableDepth < 0) {
            if (!tableDone && Is(uri, local, u"Table")) {
                tableDepth = depth;
                sheets.back().rows.emplace();
            }
            return;
        }
        if (rowDepth < 0) {
            if (Is(uri, local, u"Row")) {
                rowDepth = depth;
                sheets.back().rows->emplace_back();
            }
            return;
        }
        if (dataDepth < 0 && Is(uri, local, u"Data")) {
            dataDepth = depth;
            text.clear();
        }
    }

    void endElement(const XMLCh*, const XMLCh*, const XMLCh*) override
    {
        if (depth == dataDepth) {
            sheets.back().rows->back().push_back(FromXml(text.c_str()));
            dataDepth = -1;
        } else if (depth == rowDepth) {
            rowDepth = -1;
        } else if (depth == tableDepth) {
            tableDepth = -1;
            tableDone = true;
        } else if (depth == sheetDepth) {
            sheetDepth = -1;
        }
        --depth;
    }

    void characters(const XMLCh* const chars, const XMLSize_t length) override
    {
        if (dataDepth >= 0)
            text.append(chars, length);
    }

private:
    static bool Is(const XMLCh* uri, const XMLCh* local, const XMLCh* name)
    {
        return (uri == nullptr || *uri == 0 || Equal(uri, kSpreadsheetNamespace)) && Equal(local, name);
    }

    int depth { 0 };
    int sheetDepth { -1 };
    int tableDepth { -1 };
    int rowDepth { -1 };
    int dataDepth { -1 };
    bool tableDone { false };
    std::u16string text {};
};

// ---- The document ---------------------------------------------------------------------------

class XercesWorkbookDocument final : public WorkbookDocument {
public:
    XercesWorkbookDocument()
    {
        implementation = X::DOMImplementationRegistry::getDOMImplementation(u"LS");
        if (implementation == nullptr)
            throw std::runtime_error("XML library: no DOM implementation with LS");
        parser = std::make_unique<X::XercesDOMParser>();
        // Plain well-formedness: no validation, no DTD from outside, no entity from outside.
        parser->setValidationScheme(X::XercesDOMParser::Val_Never);
        parser->setDoNamespaces(true);
        parser->setLoadExternalDTD(false);
        parser->setSkipDTDValidation(true);
        parser->setDisableDefaultEntityResolution(true);
        parser->setXMLEntityResolver(&resolver);
        parser->setCreateEntityReferenceNodes(false);
        // Bounds the expansion of entities declared inside the file itself.
        limits.setEntityExpansionLimit(10000);
        parser->setSecurityManager(&limits);
        parser->setErrorHandler(&errors);
    }

    ~XercesWorkbookDocument() override
    {
        parser.reset();  // releases the document
    }

    XercesWorkbookDocument(const XercesWorkbookDocument&) = delete;
    XercesWorkbookDocument& operator=(const XercesWorkbookDocument&) = delete;

    Parsed Parse(std::string_view bytes, const std::wstring& systemId, std::wstring& problem) override
    {
        return ParseBytes(bytes, ToXml(systemId).c_str(), problem);
    }

    void UseTemplate() override
    {
        std::wstring problem;
        if (ParseBytes(workbookTemplate, u"EmptyXML", problem) != Parsed::Workbook)
            throw std::runtime_error("the built-in workbook template does not parse");
    }

    std::vector<std::wstring> WorksheetNames() const override
    {
        std::vector<std::wstring> names;
        OnDocument([&] {
            for (X::DOMElement* sheet : SpreadsheetElements(Root(), u"Worksheet"))
                names.push_back(FromXml(Attribute(sheet, u"Name")));
        });
        return names;
    }

    void SelectWorksheet(size_t index) override
    {
        OnDocument([&] {
            const std::vector<X::DOMElement*> sheets = SpreadsheetElements(Root(), u"Worksheet");
            if (index >= sheets.size())
                throw std::out_of_range("no worksheet " + std::to_string(index));
            worksheet = sheets[index];
        });
    }

    void RenameWorksheet(const std::wstring& name) override
    {
        OnDocument([&] { SetAttribute(Worksheet(), u"Name", ToXml(name).c_str()); });
    }

    void AddWorksheet(const std::wstring& name) override
    {
        OnDocument([&] {
            X::DOMElement* sheet = AppendElement(Root(), u"Worksheet");
            SetAttribute(sheet, u"Name", ToXml(name).c_str());
            worksheet = sheet;
            X::DOMElement* table = AppendElement(sheet, u"Table");
            for (const XMLCh* width : { u"240", u"96" }) {
                X::DOMElement* column = AppendElement(table, u"Column");
                SetAttribute(column, u"AutoFitWidth", u"0");
                SetAttribute(column, u"Width", width);
            }
        });
    }

    void AppendRow(bool empty, const std::wstring& label, const std::wstring& value, const std::wstring& type) override
    {
        OnDocument([&] {
            X::DOMElement* table = FindOrAddTable();  // a worksheet implies a document
            X::DOMElement* row = AppendElement(table, u"Row");
            if (empty)
                return;
            const std::u16string texts[2][2] = { { u"String", ToXml(label) }, { ToXml(type), ToXml(value) } };
            for (const auto& [cellType, text] : texts) {
                X::DOMElement* cell = AppendElement(row, u"Cell");
                X::DOMElement* data = AppendElement(cell, u"Data");
                SetAttribute(data, u"Type", cellType.c_str());
                data->appendChild(dom->createTextNode(text.c_str()));
            }
        });
    }

    bool Serialise(std::string& bytes, std::wstring& problem) override
    {
        if (dom == nullptr) {
            problem = L"no document";
            return false;
        }
        try {
            X::MemBufFormatTarget memory;
            X::DOMLSOutput* output = implementation->createLSOutput();
            X::DOMLSSerializer* writer = implementation->createLSSerializer();
            output->setByteStream(&memory);
            output->setEncoding(u"UTF-8");
            const bool written = writer->write(dom, output);
            writer->release();
            output->release();
            if (!written) {
                problem = L"the XML writer failed";
                return false;
            }
            bytes.assign(reinterpret_cast<const char*>(memory.getRawBuffer()), memory.getLen());
            return true;
        } catch (const X::XMLException& e) {
            problem = FromXml(e.getMessage());
        } catch (const X::DOMException& e) {
            problem = FromXml(e.getMessage());
        } catch (const X::OutOfMemoryException&) {
            problem = L"out of memory";
        }
        return false;
    }

    std::optional<std::vector<std::vector<std::wstring>>> TableRows() const override
    {
        std::optional<std::vector<std::vector<std::wstring>>> rows;
        OnDocument([&] { rows = RowsOf(worksheet); });
        return rows;
    }

    std::vector<SheetRows> AllTableRows() const override
    {
        std::vector<SheetRows> sheets;
        OnDocument([&] {
            for (X::DOMElement* sheet : SpreadsheetElements(Root(), u"Worksheet"))
                sheets.push_back(SheetRows { FromXml(Attribute(sheet, u"Name")), RowsOf(sheet) });
        });
        return sheets;
    }

    std::optional<std::vector<SheetRows>> ScanTables(std::string_view bytes, std::wstring& problem) override
    {
        try {
            std::unique_ptr<X::SAX2XMLReader> reader(X::XMLReaderFactory::createXMLReader());
            // As the document's parser reads: no validation, no entity from outside (none is
            // resolved when nothing resolves it), bounded entities.
            reader->setFeature(X::XMLUni::fgSAX2CoreNameSpaces, true);
            reader->setFeature(X::XMLUni::fgSAX2CoreValidation, false);
            reader->setFeature(X::XMLUni::fgXercesDynamic, false);
            reader->setFeature(X::XMLUni::fgXercesSchema, false);
            reader->setFeature(X::XMLUni::fgXercesLoadExternalDTD, false);
            reader->setFeature(X::XMLUni::fgXercesSkipDTDValidation, true);
            reader->setFeature(X::XMLUni::fgXercesDisableDefaultEntityResolution, true);
            reader->setProperty(X::XMLUni::fgXercesSecurityManager, &limits);
            TableScanner scanner;
            ParseErrors scanErrors;
            reader->setContentHandler(&scanner);
            reader->setErrorHandler(&scanErrors);
            X::MemBufInputSource source(reinterpret_cast<const XMLByte*>(bytes.data()), bytes.size(), u"workbook", false);
            reader->parse(source);
            if (scanErrors.count > 0) {
                problem = scanErrors.first;
                return std::nullopt;
            }
            if (!scanner.rootIsWorkbook) {
                problem = L"the document element is not a Workbook";
                return std::nullopt;
            }
            return std::move(scanner.sheets);
        } catch (const X::XMLException& e) {
            problem = FromXml(e.getMessage());
        } catch (const X::SAXException& e) {
            problem = FromXml(e.getMessage());
        } catch (const X::OutOfMemoryException&) {
            problem = L"out of memory";
        }
        return std::nullopt;
    }

    std::optional<std::wstring> CustomProperty(const std::wstring& name) const override
    {
        std::optional<std::wstring> value;
        OnDocument([&] {
            if (X::DOMElement* property = FindCustomProperty(name))
                value = FromXml(property->getTextContent());
        });
        return value;
    }

    void SetCustomProperty(const std::wstring& name, const std::wstring& value) override
    {
        OnDocument([&] {
            X::DOMElement* property = FindCustomProperty(name);
            if (property == nullptr) {
                X::DOMElement* root = Root();
                X::DOMElement* properties = ChildByLocalName(root, u"CustomDocumentProperties");
                if (properties == nullptr) {
                    properties = NewElement(kOfficeNamespace, u"CustomDocumentProperties");
                    SetDeclaration(properties, u"xmlns", kOfficeNamespace);
                    // The format's place for it: right after the document properties.
                    X::DOMElement* before = ChildByLocalName(root, u"DocumentProperties");
                    root->insertBefore(properties, before != nullptr ? before->getNextSibling() : root->getFirstChild());
                }
                const std::u16string prefix = PrefixOf(properties);
                const XMLCh* space = namespaceAware ? properties->getNamespaceURI() : nullptr;
                property = NewElement(space != nullptr ? space : kOfficeNamespace, (prefix + ToXml(name)).c_str());
                SetDeclaration(property, u"xmlns:dt", kDataTypeNamespace);
                if (namespaceAware)
                    property->setAttributeNS(kDataTypeNamespace, u"dt:dt", u"string");
                else
                    property->setAttribute(u"dt:dt", u"string");
                properties->appendChild(property);
            }
            property->setTextContent(ToXml(value).c_str());
        });
    }

private:
    // The text of a cell's Data element. Most hold one text node, read as it stands; rich text
    // (Font and other elements inside) is gathered by the library. getTextContent would copy
    // even the plain case into the document's string pool.
    static std::wstring TextOf(X::DOMElement* data)
    {
        X::DOMNode* child = data->getFirstChild();
        if (child == nullptr)
            return std::wstring();
        if (child->getNextSibling() == nullptr && child->getNodeType() == X::DOMNode::TEXT_NODE)
            return FromXml(child->getNodeValue());
        return FromXml(data->getTextContent());
    }

    // The texts of the Data elements of each Row of the first table of `sheet`; none without one.
    static std::optional<std::vector<std::vector<std::wstring>>> RowsOf(X::DOMElement* sheet)
    {
        X::DOMElement* table = sheet != nullptr ? FirstElement(sheet, u"Table") : nullptr;
        if (table == nullptr)
            return std::nullopt;
        std::optional<std::vector<std::vector<std::wstring>>> rows;
        rows.emplace();
        for (X::DOMElement* row : SpreadsheetElements(table, u"Row")) {
            std::vector<std::wstring>& texts = rows->emplace_back();
            for (X::DOMElement* data : SpreadsheetElements(row, u"Data"))
                texts.push_back(TextOf(data));
        }
        return rows;
    }

    // Parses with namespaces; a document well-formed only without them is read as it stands.
    Parsed ParseBytes(std::string_view bytes, const XMLCh* systemId, std::wstring& problem)
    {
        const Parsed parsed = ParseBytes(bytes, systemId, problem, true);
        if (parsed != Parsed::Malformed)
            return parsed;
        std::wstring plainProblem;
        if (ParseBytes(bytes, systemId, plainProblem, false) == Parsed::Workbook)
            return Parsed::Workbook;
        dom = nullptr;
        return Parsed::Malformed;
    }

    Parsed ParseBytes(std::string_view bytes, const XMLCh* systemId, std::wstring& problem, bool namespaces)
    {
        dom = nullptr;
        worksheet = nullptr;
        errors.resetErrors();
        namespaceAware = namespaces;
        parser->setDoNamespaces(namespaces);
        try {
            X::MemBufInputSource source(reinterpret_cast<const XMLByte*>(bytes.data()), bytes.size(), systemId, false);
            parser->parse(source);
        } catch (const X::XMLException& e) {
            problem = FromXml(e.getMessage());
            return Parsed::Malformed;
        } catch (const X::DOMException& e) {
            problem = FromXml(e.getMessage());
            return Parsed::Malformed;
        } catch (const X::SAXException& e) {
            problem = FromXml(e.getMessage());
            return Parsed::Malformed;
        } catch (const X::OutOfMemoryException&) {
            problem = L"out of memory";
            return Parsed::Malformed;
        }
        X::DOMDocument* parsed = parser->getDocument();
        if (errors.count > 0 || parsed == nullptr || parsed->getDocumentElement() == nullptr) {
            problem = errors.count > 0 ? errors.first : L"no document element";
            return Parsed::Malformed;
        }
        if (!IsSpreadsheetElement(parsed->getDocumentElement(), u"Workbook")) {
            problem = L"the document element is not a Workbook";
            return Parsed::NotWorkbook;
        }
        dom = parsed;
        return Parsed::Workbook;
    }

    // The document element; a document that failed to parse has none to change.
    X::DOMElement* Root() const
    {
        if (dom == nullptr)
            throw std::runtime_error("no document");
        return dom->getDocumentElement();
    }

    X::DOMElement* Worksheet() const
    {
        if (worksheet == nullptr)
            throw std::runtime_error("no worksheet selected");
        return worksheet;
    }

    // The first child element of `parent` whose name, without its prefix, is `localName`.
    static X::DOMElement* ChildByLocalName(X::DOMElement* parent, std::u16string_view localName)
    {
        for (X::DOMNode* node = parent->getFirstChild(); node != nullptr; node = node->getNextSibling()) {
            if (node->getNodeType() != X::DOMNode::ELEMENT_NODE)
                continue;
            std::u16string_view tag(node->getNodeName());
            if (const size_t colon = tag.find(u':'); colon != std::u16string_view::npos)
                tag.remove_prefix(colon + 1);
            if (tag == localName)
                return static_cast<X::DOMElement*>(node);
        }
        return nullptr;
    }

    // An element in `space` as the document is read: with its namespace when the document was
    // read with namespaces (so that it is written and found as one of them), else by name.
    X::DOMElement* NewElement(const XMLCh* space, const XMLCh* qualifiedName)
    {
        return namespaceAware ? dom->createElementNS(space, qualifiedName) : dom->createElement(qualifiedName);
    }

    // A namespace declaration (`xmlns` or `xmlns:p`) on `element`.
    void SetDeclaration(X::DOMElement* element, const XMLCh* attribute, const XMLCh* space)
    {
        if (namespaceAware)
            element->setAttributeNS(kXmlnsNamespace, attribute, space);
        else
            element->setAttribute(attribute, space);
    }

    // "o:" for an element named "o:Name", else "".
    static std::u16string PrefixOf(X::DOMElement* element)
    {
        const std::u16string_view tag(element->getTagName());
        const size_t colon = tag.find(u':');
        return colon == std::u16string_view::npos ? std::u16string() : std::u16string(tag.substr(0, colon + 1));
    }

    X::DOMElement* FindCustomProperty(const std::wstring& name) const
    {
        X::DOMElement* properties = ChildByLocalName(Root(), u"CustomDocumentProperties");
        return properties != nullptr ? ChildByLocalName(properties, ToXml(name)) : nullptr;
    }

    X::DOMElement* FindOrAddTable()
    {
        if (X::DOMElement* table = FirstElement(Worksheet(), u"Table")) {
            // A table saved by a spreadsheet program may state its row count; rows added
            // here would exceed it and the program would refuse the file. The count is
            // optional: without it the rows are counted on reading.
            if (namespaceAware)
                table->removeAttributeNS(kSpreadsheetNamespace, u"ExpandedRowCount");
            else
                table->removeAttribute(WrittenAttributeName(u"ExpandedRowCount").c_str());
            return table;
        }
        return AppendElement(Worksheet(), u"Table");
    }

    // The spreadsheet attribute `localName` of `element`; empty when it has none.
    const XMLCh* Attribute(const X::DOMElement* element, const XMLCh* localName) const
    {
        if (namespaceAware)
            return element->getAttributeNS(kSpreadsheetNamespace, localName);
        return element->getAttribute(WrittenAttributeName(localName).c_str());
    }

    // Appends the spreadsheet element `localName` to `parent`, in the form the file uses
    // there: the parent's own prefix when the parent is a spreadsheet element, else the
    // prefix bound to the namespace, else the namespace as the default (declared on the new
    // element when it is not the default already).
    X::DOMElement* AppendElement(X::DOMElement* parent, const XMLCh* localName)
    {
        if (!namespaceAware)
            return static_cast<X::DOMElement*>(parent->appendChild(dom->createElement(localName)));
        const XMLCh* prefix = nullptr;
        bool declare = false;
        if (parent->getLocalName() != nullptr && Equal(parent->getNamespaceURI(), kSpreadsheetNamespace))
            prefix = parent->getPrefix();
        else if (!parent->isDefaultNamespace(kSpreadsheetNamespace)) {
            prefix = parent->lookupPrefix(kSpreadsheetNamespace);
            declare = prefix == nullptr;
        }
        std::u16string name;
        if (prefix != nullptr && *prefix != 0)
            name = std::u16string(prefix) + u":";
        name += localName;
        X::DOMElement* element = dom->createElementNS(kSpreadsheetNamespace, name.c_str());
        parent->appendChild(element);
        if (declare)
            element->setAttributeNS(kXmlnsNamespace, u"xmlns", kSpreadsheetNamespace);
        return element;
    }

    // Sets the spreadsheet attribute `localName` of `element` (which is in the document),
    // under the prefix the file binds to the namespace there.
    void SetAttribute(X::DOMElement* element, const XMLCh* localName, const XMLCh* value)
    {
        if (!namespaceAware) {
            element->setAttribute(WrittenAttributeName(localName).c_str(), value);
            return;
        }
        const std::u16string prefix = AttributePrefix(element);
        element->setAttributeNS(kSpreadsheetNamespace, (prefix + u":" + localName).c_str(), value);
    }

    // The prefix bound to the spreadsheet namespace at `element`. Where none is (a file that
    // has the namespace only as the default, or binds a prefix on each worksheet), one is
    // declared on the document element: the prefix the worksheets use, else "ss" (or "ss2"...,
    // whichever is free), so that the whole file names the namespace one way (gnumeric loses
    // worksheets whose prefix differs from the one it met first).
    std::u16string AttributePrefix(X::DOMElement* element)
    {
        if (const XMLCh* bound = element->lookupPrefix(kSpreadsheetNamespace); bound != nullptr && *bound != 0)
            return bound;
        X::DOMElement* root = Root();
        std::vector<std::u16string> candidates;
        for (X::DOMElement* sheet : SpreadsheetElements(root, u"Worksheet")) {
            const X::DOMAttr* name = sheet->getAttributeNodeNS(kSpreadsheetNamespace, u"Name");
            if (name != nullptr && name->getPrefix() != nullptr && *name->getPrefix() != 0) {
                candidates.emplace_back(name->getPrefix());
                break;
            }
        }
        candidates.emplace_back(u"ss");
        for (int n = 2; n < 100; ++n)
            candidates.push_back(u"ss" + ToXml(std::to_wstring(n)));
        auto isFree = [](X::DOMElement* at, const std::u16string& prefix) {
            return at->lookupNamespaceURI(prefix.c_str()) == nullptr;
        };
        for (const std::u16string& prefix : candidates) {
            if (isFree(root, prefix) && isFree(element, prefix)) {
                root->setAttributeNS(kXmlnsNamespace, (u"xmlns:" + prefix).c_str(), kSpreadsheetNamespace);
                return prefix;
            }
        }
        // Every such prefix taken somewhere above: declare one on the element itself.
        for (const std::u16string& prefix : candidates) {
            if (isFree(element, prefix)) {
                element->setAttributeNS(kXmlnsNamespace, (u"xmlns:" + prefix).c_str(), kSpreadsheetNamespace);
                return prefix;
            }
        }
        throw std::runtime_error("no prefix left for the spreadsheet namespace");
    }

    XercesUse xerces;  // first in, last out: the library outlives everything below
    X::DOMImplementation* implementation { nullptr };
    NoExternalEntities resolver;
    ParseErrors errors;
    X::SecurityManager limits;
    std::unique_ptr<X::XercesDOMParser> parser;
    X::DOMDocument* dom { nullptr };  // owned by the parser
    X::DOMElement* worksheet { nullptr };
    // Whether `dom` was read with namespaces (see the spreadsheet namespace above).
    bool namespaceAware { true };
};

} // namespace

// ---- Entry points ---------------------------------------------------------------------------

extern "C" __attribute__((visibility("default"))) int TirlanWorkbookInterface() { return kWorkbookInterface; }

extern "C" __attribute__((visibility("default"))) WorkbookDocument* TirlanNewWorkbookDocument(
    std::wstring* problem) noexcept
{
    auto why = [problem](std::wstring text) {
        if (problem != nullptr)
            *problem = std::move(text);
    };
    try {
        return new XercesWorkbookDocument();
    } catch (const std::bad_alloc&) {
        why(L"out of memory");
    } catch (const std::exception& e) {
        std::wstring what;
        for (const char* p = e.what(); *p != 0; ++p)
            what.push_back(static_cast<unsigned char>(*p) < 0x80 ? static_cast<wchar_t>(*p) : L'?');
        why(what);
    } catch (const X::XMLException& e) {
        why(FromXml(e.getMessage()));
    } catch (const X::OutOfMemoryException&) {
        why(L"out of memory");
    } catch (...) {
        why(L"the XML library failed to start");
    }
    return nullptr;
}
