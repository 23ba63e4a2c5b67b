#pragma once

// The remote-control service: one host for the TLS connection, the share link and the About window's link.
inline constexpr const char* ServiceHost = "connect.vorniksystems.com";
inline constexpr int ServicePort = 57846;
