/*
 * Reads and stores the two links of a table slot, one to the table and one to the workout. The
 * import sets the workout link even when the table id is unknown.
 */
#include "app/core/RealtimeTableLesson.h"

#include "app/core/RealtimeLessonsGroup.h"
#include "app/core/TableLesson.h"

TableLesson RealtimeTableLesson::tableLesson() const {
    return getRelated<TableLesson>("tableLesson");
}
void RealtimeTableLesson::setTableLesson(const TableLesson& table) {
    putRelated("tableLesson", table);
}
RealtimeLessonsGroup RealtimeTableLesson::realtimeGroup() const {
    return getRelated<RealtimeLessonsGroup>("realtimeGroup");
}
void RealtimeTableLesson::setRealtimeGroup(const RealtimeLessonsGroup& group) {
    putRelated("realtimeGroup", group);
}
