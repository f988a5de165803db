/*
 * Reads and stores the link from a planned entry to its TableLesson.
 */
#include "app/core/PlannedTableLesson.h"

#include "app/core/TableLesson.h"

TableLesson PlannedTableLesson::tableLesson() const {
    return getRelated<TableLesson>("tableLesson");
}

void PlannedTableLesson::setTableLesson(const TableLesson& lesson) {
    putRelated("tableLesson", lesson);
}
