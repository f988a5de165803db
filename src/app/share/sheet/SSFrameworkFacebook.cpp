/*
 * Facebook counts as available with a service account or either application scheme.
 */
#include "app/share/sheet/SSFrameworkFacebook.h"

bool SSFrameworkFacebook::isAvailable() {
    return serviceOrSchemeAvailable({"fb://", "fb-messenger://"});
}
