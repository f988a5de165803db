#pragma once

namespace google::protobuf {
class MessageLite;
}

// Drops the fields a parsed message does not know, in it and in every message it holds, so that
// nothing the peer sent beyond the schema is kept or sent on again. The lite runtime has no
// reflection: the CRM schemas' message types are walked by name; other types keep theirs.
void rxDiscardUnknownFields(google::protobuf::MessageLite& message);
