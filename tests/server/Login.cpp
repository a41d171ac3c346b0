/*
 * Matches a request's login header against the configured users.
 */
#include "Login.h"

namespace krv::test {

const TUser* FindLogin(const TServerData& data, const TRecordedRequest& req) {
    // A request whose header failed to decode never matches any user.
    if (!req.headerOk) return nullptr;
    for (const TUser& u : data.users) {
        // The first user equal in all three fields wins.
        if (u.customer == req.customer && u.user == req.user && u.password == req.password) {
            return &u;
        }
    }
    return nullptr;
}

}  // namespace krv::test
