/*
 * Holds the four links of the ribbon's Links sheet as a constexpr table in sheet order, so tests
 * can walk each link's object name, caption and address against the manager's texts.
 */
#pragma once
// The ribbon's Links sheet: each link's object name, caption and address.
#include "manager/base/manager_texts.h"

struct RibbonLink {
    const char* name;
    const char* caption;
    const char* url;
};

inline constexpr RibbonLink kRibbonLinks[] = {{"lnkhome", mtext::kLinkHome, mtext::kHomePageUrl},
                                              {"lnknewversion", mtext::kLinkNewVersion, mtext::kNewVersionUrl},
                                              {"lnkcontact", mtext::kLinkContact, mtext::kContactUrl},
                                              {"lnkonlinehelp", mtext::kLinkOnlineHelp, mtext::kOnlineHelpUrl}};
