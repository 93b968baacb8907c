/*
 * Writes an attachment as a begin line, encoded lines and an end line, going through the source
 * from its start one line at a time. The format comes from the line encoder, made afresh for each
 * block by the function the derived constructor passed in.
 */
#include "coding/IdMessageCoderUUE.h"

#include <string>

#include "base/TextUtil.h"
#include "transport/IdException.h"

namespace {
template <class TLineEncoder>
std::unique_ptr<TIdEncoderUUEBase> NewLineEncoder() {
    return std::make_unique<TLineEncoder>(nullptr);
}
}  // namespace

void TIdMessageEncoderUUEBase::CheckFilename() const {
    if (base::HoldsLineBreakOrNul(Filename))
        throw EIdException("Attachment file name refused for the begin line: it holds CR, LF or NUL");
}

void TIdMessageEncoderUUEBase::EncodeToStream(base::TStream& source, base::TStream& destination) {
    // Comes first, so a refused name throws before the source is moved or the destination gets a
    // byte.
    CheckFilename();
    source.SetPosition(0);
    destination.WriteString("begin " + std::to_string(PermissionCode) + " " + Filename + "\r\n");
    const std::unique_ptr<TIdEncoderUUEBase> encoder = lineEncoder_();
    const std::int64_t size = source.Size();
    std::int64_t position = 0;
    while (position < size) {
        const std::int64_t before = source.Position();
        std::string line = encoder->EncodeStream(source, BytesPerLine);
        // The encoder returns only text, so the byte count is taken from the source's position:
        // 100 bytes go as lines of 45, 45 and 10.
        const std::int64_t consumed = source.Position() - before;
        // A file cut short while we read it ends the block.
        if (consumed == 0) break;
        position += consumed;
        line += "\r\n";
        destination.WriteString(line);
    }
    // The fill is also the table's entry 0, so this is a line of length zero; an empty source
    // gives just the begin line and these two.
    destination.WriteString(std::string(1, encoder->FillChar) + "\r\nend\r\n");
}

TIdMessageEncoderUUE::TIdMessageEncoderUUE(TIdBaseComponent* owner)
    : TIdMessageEncoderUUEBase(owner, &NewLineEncoder<TIdEncoderUUE>) {}

TIdMessageEncoderXXE::TIdMessageEncoderXXE(TIdBaseComponent* owner)
    : TIdMessageEncoderUUEBase(owner, &NewLineEncoder<TIdEncoderXXE>) {}
