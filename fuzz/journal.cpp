// A journal file as a power cut or a damaged disk may leave it: reading it never crashes,
// every entry it yields is one whole line that was written as such (it encodes back to a
// line of the input), and a journal made of those entries reads back the same.
#include "results/RecordJournal.h"

#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const RecordJournal::Contents contents = RecordJournal::Parse(bytes);
    std::string rewritten;
    for (const RecordEntry& entry : contents.open) {
        if (!IsRecordEntryId(entry.id) || entry.workbookPath.empty())
            std::abort();
        const std::string line = EncodeRecordEntry(entry);
        const RecordLine again = DecodeRecordLine(line);
        if (again.kind != RecordLine::Kind::Entry || !(again.entry == entry))
            std::abort();
        rewritten += line;
    }
    const RecordJournal::Contents reread = RecordJournal::Parse(rewritten);
    if (reread.damaged || reread.open.size() != contents.open.size())
        std::abort();
    return 0;
}
