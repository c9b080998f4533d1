/*
 * Default archive operations that fail without touching the archive or member.
 */
#include "orka/objects/Member.h"

namespace Orka
{

bool IMember::Write(Objects::CArchiveWriter&) const
{
    return false;
}

bool IMember::Read(Objects::CArchiveReader&)
{
    return false;
}

} // namespace Orka
