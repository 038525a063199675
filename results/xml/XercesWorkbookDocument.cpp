// The workbook module (tirlan-workbook.so): the workbook's XML document on Xerces-C. The only
// code of the program that includes the XML library; the program loads it when the first
// workbook is opened (results/WorkbookModule.h) and reaches it through WorkbookDocument. The
// library is linked in from its archive without its network reader (XercesOffline.cpp).
//
// Sections: text conversion | the template | the XML library | the document | entry points

#include "results/WorkbookDocument.h"

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufFormatTarget.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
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

X::DOMElement* FirstElement(X::DOMElement* below, const XMLCh* name)
{
    X::DOMNodeList* list = below->getElementsByTagName(name);
    return list->getLength() > 0 ? static_cast<X::DOMElement*>(list->item(0)) : nullptr;
}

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
        parser->setDoNamespaces(false);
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
            // A deep node list counts its length by walking the whole tree: step through it.
            X::DOMNodeList* sheets = Root()->getElementsByTagName(u"Worksheet");
            for (XMLSize_t i = 0; X::DOMNode* node = sheets->item(i); ++i)
                names.push_back(FromXml(static_cast<X::DOMElement*>(node)->getAttribute(u"ss:Name")));
        });
        return names;
    }

    void SelectWorksheet(size_t index) override
    {
        OnDocument([&] {
            X::DOMNodeList* sheets = Root()->getElementsByTagName(u"Worksheet");
            X::DOMNode* node = sheets->item(index);
            if (node == nullptr)
                throw std::out_of_range("no worksheet " + std::to_string(index));
            worksheet = static_cast<X::DOMElement*>(node);
        });
    }

    void RenameWorksheet(const std::wstring& name) override
    {
        OnDocument([&] { Worksheet()->setAttribute(u"ss:Name", ToXml(name).c_str()); });
    }

    void AddWorksheet(const std::wstring& name) override
    {
        OnDocument([&] {
            X::DOMElement* root = Root();
            X::DOMElement* sheet = dom->createElement(u"Worksheet");
            sheet->setAttribute(u"ss:Name", ToXml(name).c_str());
            root->appendChild(sheet);
            worksheet = sheet;
            X::DOMElement* table = dom->createElement(u"Table");
            worksheet->appendChild(table);
            for (const XMLCh* width : { u"240", u"96" }) {
                X::DOMElement* column = dom->createElement(u"Column");
                column->setAttribute(u"ss:AutoFitWidth", u"0");
                column->setAttribute(u"ss:Width", width);
                table->appendChild(column);
            }
        });
    }

    void AppendRow(bool empty, const std::wstring& label, const std::wstring& value, const std::wstring& type) override
    {
        OnDocument([&] {
            X::DOMElement* table = FindOrAddTable();  // a worksheet implies a document
            X::DOMElement* row = dom->createElement(u"Row");
            table->appendChild(row);
            if (empty)
                return;
            const std::u16string texts[2][2] = { { u"String", ToXml(label) }, { ToXml(type), ToXml(value) } };
            for (const auto& [cellType, text] : texts) {
                X::DOMElement* cell = dom->createElement(u"Cell");
                row->appendChild(cell);
                X::DOMElement* data = dom->createElement(u"Data");
                cell->appendChild(data);
                data->setAttribute(u"ss:Type", cellType.c_str());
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
        OnDocument([&] {
            X::DOMElement* table = worksheet != nullptr ? FirstElement(worksheet, u"Table") : nullptr;
            if (table == nullptr)
                return;
            rows.emplace();
            X::DOMNodeList* rowList = table->getElementsByTagName(u"Row");
            for (XMLSize_t r = 0; X::DOMNode* node = rowList->item(r); ++r) {
                std::vector<std::wstring>& texts = rows->emplace_back();
                X::DOMNodeList* cells = static_cast<X::DOMElement*>(node)->getElementsByTagName(u"Data");
                for (XMLSize_t c = 0; X::DOMNode* cell = cells->item(c); ++c)
                    texts.push_back(FromXml(cell->getTextContent()));
            }
        });
        return rows;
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
                    properties = dom->createElement(u"CustomDocumentProperties");
                    properties->setAttribute(u"xmlns", u"urn:schemas-microsoft-com:office:office");
                    // The format's place for it: right after the document properties.
                    X::DOMElement* before = ChildByLocalName(root, u"DocumentProperties");
                    root->insertBefore(properties, before != nullptr ? before->getNextSibling() : root->getFirstChild());
                }
                const std::u16string prefix = PrefixOf(properties);
                property = dom->createElement((prefix + ToXml(name)).c_str());
                property->setAttribute(u"xmlns:dt", u"uuid:C2F41010-65B3-11d1-A29F-00AA00C14882");
                property->setAttribute(u"dt:dt", u"string");
                properties->appendChild(property);
            }
            property->setTextContent(ToXml(value).c_str());
        });
    }

private:
    Parsed ParseBytes(std::string_view bytes, const XMLCh* systemId, std::wstring& problem)
    {
        dom = nullptr;
        worksheet = nullptr;
        errors.resetErrors();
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
        if (X::XMLString::compareString(parsed->getDocumentElement()->getTagName(), u"Workbook") != 0) {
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
            table->removeAttribute(u"ss:ExpandedRowCount");
            return table;
        }
        X::DOMElement* table = dom->createElement(u"Table");
        Worksheet()->appendChild(table);
        return table;
    }

    XercesUse xerces;  // first in, last out: the library outlives everything below
    X::DOMImplementation* implementation { nullptr };
    NoExternalEntities resolver;
    ParseErrors errors;
    X::SecurityManager limits;
    std::unique_ptr<X::XercesDOMParser> parser;
    X::DOMDocument* dom { nullptr };  // owned by the parser
    X::DOMElement* worksheet { nullptr };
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
