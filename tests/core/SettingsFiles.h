#pragma once

#include <string>

// A settings file as an older version wrote it: passwords in clear (one with a character
// outside ASCII), two profiles.
inline const std::string LegacySettingsFile = R"(<?xml version="1.0" encoding="UTF-8"?>
<AppSettingsList>
  <AppSettings>
    <server1>
      <name>Home</name>
      <address>http://home.example:4040/</address>
      <userName>anna</userName>
      <password>cl34r-p&#xe4;ss</password>
    </server1>
    <server2>
      <address>http://work.example</address>
      <password>second-cl34r</password>
    </server2>
    <selectedServer>Server2</selectedServer>
    <maxQueueLength>250</maxQueueLength>
  </AppSettings>
</AppSettingsList>
)";
