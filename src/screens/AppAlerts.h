#pragma once

#include <string>

class AppDelegate;

// The alerts the list fetches raise without a screen of their own. Each answers through a
// GeneralAlertDelegate of app.

// Asks the user whether to trust the certificate refused for the server's host, on the main
// thread, and waits until the question is shown (not answered); its delegate becomes
// app.certificateAlertDelegate. When no certificate was refused for that host the question offers
// nothing to accept. Fails (Format) when serverAddress is no absolute address, before anything is
// shown. Any thread but one holding a monitor.
void ShowCertificateAlert(AppDelegate& app, const std::string& serverAddress);
// A reply the server refused: its message, with the server's text made safe to show. Main
// thread.
void ShowServerErrorAlert(AppDelegate& app, const std::string& message);
