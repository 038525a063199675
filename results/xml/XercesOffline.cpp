// Two parts of the XML library, defined here in place of the library's own, so that the
// workbook module carries the library (linked in from its static archive) without the network
// code and the console code the library would otherwise bring:
//
// - The network reader. Debian builds the library with curl as its reader of http and ftp
//   addresses; the library makes that reader when it starts, and linking it in would bring curl
//   and everything curl needs (GnuTLS, OpenSSL, Kerberos, LDAP, SSH: two dozen libraries and
//   some 8 MB of the program's memory, read and relocated at every start of the library). A
//   results file never reaches outside itself (the parser resolves every external entity to
//   nothing), so this reader refuses every address and the module needs no network library.
//
// - The default panic handler. The archive's code is built for executables and reaches the C
//   library's stderr in a way a shared module cannot; this one reaches it through the module's
//   own table, writes the same line and ends the program as the library's does.
//
// The definitions follow the library's installed headers; the linker takes them instead of the
// archive's members of the same classes, and a library whose classes change no longer links.

#include <xercesc/util/DefaultPanicHandler.hpp>
#include <xercesc/util/NetAccessors/Curl/CurlNetAccessor.hpp>

#include <cstdio>
#include <cstdlib>

XERCES_CPP_NAMESPACE_BEGIN

const XMLCh CurlNetAccessor::fgMyName[] = u"Offline";

CurlNetAccessor::CurlNetAccessor() = default;

CurlNetAccessor::~CurlNetAccessor() = default;

BinInputStream* CurlNetAccessor::makeNew(const XMLURL& urlSource, const XMLNetHTTPInfo*)
{
    ThrowXML1(NetAccessorException, XMLExcepts::NetAcc_InitFailed, urlSource.getURLText());
}

void CurlNetAccessor::initCurl() { }

void CurlNetAccessor::cleanupCurl() { }

void DefaultPanicHandler::panic(const PanicHandler::PanicReasons reason)
{
    std::fputs("XML library: ", stderr);
    std::fputs(PanicHandler::getPanicReasonString(reason), stderr);
    std::fputs("\n", stderr);
    std::exit(-1);
}

XERCES_CPP_NAMESPACE_END
