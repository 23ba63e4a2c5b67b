#pragma once

// The application's version data. The build number travels to the service in the key request.
struct VersionData
{
    static constexpr int MajorVersion = 1;
    static constexpr int MinorVersion = 1;
    static constexpr int BugVersion = 0;
    static constexpr int NonReleaseVersion = 38; // the build number
    static constexpr int StageCode = 2;          // beta
    static constexpr const char* LongVersion = "Vornik Systems";
    static constexpr const char* ShortVersion = "1.1";
    static constexpr const char* PackageInfo = "2018";
};
