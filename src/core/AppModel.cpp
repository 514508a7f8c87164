/*
 * Reads and replaces the account under accountMutex, so each caller gets a whole copy.
 */
#include "core/AppModel.h"

ServerAccount AppModel::Account() const
{
    std::lock_guard lock(accountMutex);
    return account;
}

void AppModel::SetAccount(ServerAccount account)
{
    std::lock_guard lock(accountMutex);
    this->account = std::move(account);
}
