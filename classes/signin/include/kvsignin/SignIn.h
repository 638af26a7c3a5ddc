#pragma once
// The sign-in panels: sign-in and sign-up over single sign-on partners,
// login, password, e-mail, account settings and linked-account panels, and
// the login banner.
//
// Contract: classes live in namespace kvapp. This library may use the
// application (kvapp/) and the web services; the automation steps use it,
// never the reverse. Nothing lives here yet: its first panel comes with the
// web services and accounts.
