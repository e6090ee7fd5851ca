// The directory of users and groups: an object's name, the groups it
// belongs to (transitively), the GUID of a path or of the current user and
// and the picker. Answers go to calvex_str; an object that cannot be bound
// (or a directory that cannot be reached) gives an empty answer and true.
#include <set>
#include <string>

#include "calvex/directorypicker.h"
#include "calvex/exports.h"
#include "calvex/state.h"
#include "platform/directory/directory.h"

namespace {

std::string GuidPath(const std::string& guid)
{
    return "LDAP://<GUID=" + guid + ">";
}

// The name without any "CN=" (in any case) in it.
std::string WithoutCn(const std::string& name)
{
    std::string out;
    for (size_t i = 0; i < name.size(); ++i) {
        if (i + 3 <= name.size() && (name[i] == 'C' || name[i] == 'c') && (name[i + 1] == 'N' || name[i + 1] == 'n') &&
            name[i + 2] == '=') {
            i += 2;
            continue;
        }
        out += name[i];
    }
    return out;
}

// The GUID and then, depth first, the groups of every group it is a
// direct member of. A group already listed anywhere in the answer is not
// resolved again, so membership cycles end.
std::string ResolveMembers(CDirectory& directory, const std::string& guid, std::set<std::string>& listed)
{
    std::string answer = guid;
    listed.insert(NormalizeDirectoryGuid(guid));
    DirectoryObject object;
    if (!directory.GetObject(GuidPath(guid), &object))
        return answer;
    for (const std::string& dn : object.memberOf) {
        DirectoryObject group;
        if (!directory.GetObject("LDAP://" + dn, &group) || group.guid.empty() || listed.count(group.guid))
            continue;
        const std::string groups = ResolveMembers(directory, group.guid, listed);
        if (!groups.empty())
            answer += "," + groups;
    }
    return answer;
}

// The text kz_adsresolvemembers answers, kept until its next call.
std::string& ResolvedMembers()
{
    static std::string text;
    return text;
}

}  // namespace

bool kz_getadsname(const char* guid)
{
    if (!CalvexEvaluator() || !guid)
        return false;
    CDirectory directory;
    DirectoryObject object;
    const std::string name = directory.GetObject(GuidPath(guid), &object) ? WithoutCn(object.name) : std::string();
    return kz_copy_result(name.c_str()) != 0;
}

const char* kz_adsresolvemembers(const char* guid)
{
    std::string& answer = ResolvedMembers();
    answer.clear();
    if (!CalvexEvaluator() || !guid)
        return answer.c_str();
    CDirectory directory;
    std::set<std::string> listed;
    answer = ResolveMembers(directory, guid, listed);
    return answer.c_str();
}

bool kz_getadsparents(const char* guid)
{
    if (!CalvexEvaluator() || !guid)
        return false;
    return kz_copy_result(kz_adsresolvemembers(guid)) != 0;
}

bool kz_getadsguid(const char* path)
{
    if (!CalvexEvaluator())
        return false;
    CDirectory directory;
    std::string target = path ? path : "";
    if (target.find_first_not_of(" \t") == std::string::npos) {
        std::string dn;
        target = directory.CurrentUserDn(&dn) ? "LDAP://" + dn : std::string();
    }
    DirectoryObject object;
    const std::string guid = !target.empty() && directory.GetObject(target, &object) ? object.guid : std::string();
    return kz_copy_result(guid.c_str()) != 0;
}

bool kz_getadspicker()
{
    if (!CalvexEvaluator())
        return false;
    const std::string answer = PickDirectoryObjects();
    return kz_copy_result(answer.c_str()) != 0;
}
