#include "resource_scripts.h"

#include <sstream>
#include <vector>

#include "resources/app_resources.h"
#include "resources/dialog_templates.h"
#include "resources/resource_ids.h"
#include "resources/sound_table.h"

namespace zephra::resgen {
namespace {

namespace res = zephra::res;

std::string Quoted(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        out += c == '"' ? std::string("\"\"") : std::string(1, c);
    }
    return out + "\"";
}

std::string Join(const std::vector<std::string_view>& parts) {
    std::string out;
    for (std::string_view part : parts) {
        out += out.empty() ? "" : " | ";
        out += part;
    }
    return out.empty() ? "0" : out;
}

const char* ClassName(res::ControlKind kind) {
    switch (kind) {
        case res::ControlKind::Static:
        case res::ControlKind::Icon:
            return "Static";
        case res::ControlKind::Edit:
            return "Edit";
        case res::ControlKind::ComboBox:
            return "ComboBox";
        case res::ControlKind::Spin:
            return "msctls_updown32";
        default:
            return "Button";
    }
}

std::string ControlStyleText(const res::ControlTemplate& c) {
    const res::ControlStyle& s = c.style;
    std::vector<std::string_view> bits;
    switch (c.kind) {
        case res::ControlKind::Static:
            bits.push_back("SS_LEFT");
            break;
        case res::ControlKind::Icon:
            bits.push_back("SS_ICON");
            break;
        case res::ControlKind::Edit:
            bits.push_back("ES_LEFT");
            break;
        case res::ControlKind::PushButton:
            bits.push_back(s.defaultButton ? "BS_DEFPUSHBUTTON" : "BS_PUSHBUTTON");
            break;
        case res::ControlKind::CheckBox:
            bits.push_back(s.automatic ? "BS_AUTOCHECKBOX" : "BS_CHECKBOX");
            break;
        case res::ControlKind::RadioButton:
            bits.push_back(s.automatic ? "BS_AUTORADIOBUTTON" : "BS_RADIOBUTTON");
            break;
        case res::ControlKind::GroupBox:
            bits.push_back("BS_GROUPBOX");
            break;
        case res::ControlKind::ComboBox:
            bits.push_back(s.dropDown ? "CBS_DROPDOWN" : "CBS_SIMPLE");
            break;
        case res::ControlKind::Spin:
            break;
    }
    const std::pair<bool, std::string_view> flags[] = {
        {s.noPrefix, "SS_NOPREFIX"},
        {s.autoHScroll, "ES_AUTOHSCROLL"},
        {s.sorted, "CBS_SORT"},
        {s.spinWrap, "UDS_WRAP"},
        {s.spinSetBuddyInt, "UDS_SETBUDDYINT"},
        {s.spinAlignRight, "UDS_ALIGNRIGHT"},
        {s.spinAutoBuddy, "UDS_AUTOBUDDY"},
        {s.spinArrowKeys, "UDS_ARROWKEYS"},
        {s.spinNoThousands, "UDS_NOTHOUSANDS"},
        {s.border, "WS_BORDER"},
        {s.vScroll, "WS_VSCROLL"},
        {s.startsGroup, "WS_GROUP"},
        {s.tabStop, "WS_TABSTOP"},
    };
    for (const auto& [on, name] : flags) {
        if (on) {
            bits.push_back(name);
        }
    }
    return Join(bits);
}

void PutDialog(std::ostringstream& rc, const res::DialogTemplate& d) {
    std::vector<std::string_view> style;
    if (d.modalFrame) {
        style.push_back("DS_MODALFRAME");
    }
    if (d.popup) {
        style.push_back("WS_POPUP");
    }
    if (d.hasCaption) {
        style.push_back("WS_CAPTION");
    }
    if (d.sysMenu) {
        style.push_back("WS_SYSMENU");
    }
    rc << d.id << " DIALOGEX " << d.x << ", " << d.y << ", " << d.w << ", " << d.h << "\n"
       << "STYLE " << Join(style) << "\n"
       << "CAPTION " << Quoted(d.caption) << "\n"
       << "FONT " << d.fontPointSize << ", " << Quoted(d.fontName) << "\n"
       << "BEGIN\n";
    for (const res::ControlTemplate& c : d.controls) {
        const std::string place = ", " + std::to_string(c.x) + ", " + std::to_string(c.y) + ", " +
                                  std::to_string(c.w) + ", " + std::to_string(c.h);
        if (c.kind == res::ControlKind::Icon) {
            rc << "    ICON " << c.iconResource << ", " << c.id << place << "\n";
            continue;
        }
        rc << "    CONTROL " << Quoted(c.text) << ", " << c.id << ", " << Quoted(ClassName(c.kind))
           << ", " << ControlStyleText(c) << place << "\n";
    }
    rc << "END\n\n";
}

}  // namespace

std::string MakeWindowsResourceScript() {
    std::ostringstream rc;
    rc << "// Written by tools/resgen from the tables in resources/; regenerate, do not edit.\n"
       << "// The combo box's list is filled from the same tables at run time.\n"
       << "#include <winuser.rh>\n#include <commctrl.rh>\n#include <winnt.rh>\n\n"
       << "LANGUAGE LANG_ENGLISH, SUBLANG_ENGLISH_US\n\n";
    for (const res::IconGroupInfo& info : res::kIconGroups) {
        rc << info.id << " ICON \"icons/" << info.id << ".ico\"\n";
    }
    rc << "\n";
    for (const res::BuiltInSound& sound : res::kBuiltInSounds) {
        rc << sound.resourceName << " " << res::kWaveResourceType << " \"sounds/"
           << sound.resourceName << ".wav\"\n";
    }
    // The manifest: resource 1 of type 24, the one the loader reads for a program.
    rc << "\n1 24 \"zephra.manifest\"\n";
    rc << "\n" << res::kIdrMainFrame << " MENU\nBEGIN\n";
    for (const res::MenuPopup& popup : res::kMainFrameMenu) {
        rc << "    POPUP " << Quoted(popup.title) << "\n    BEGIN\n";
        for (const res::MenuCommand& item : popup.items) {
            rc << "        MENUITEM " << Quoted(item.text) << ", " << item.command << "\n";
        }
        rc << "    END\n";
    }
    rc << "END\n\nSTRINGTABLE\nBEGIN\n";
    for (const res::StringEntry& entry : res::kStringTable) {
        rc << "    " << entry.id << ", " << Quoted(entry.text) << "\n";
    }
    rc << "END\n\n";
    PutDialog(rc, res::AboutDialogTemplate());
    PutDialog(rc, res::OptionsDialogTemplate());

    const res::VersionBlock& v = res::kVersionBlock;
    auto version = [](const std::array<std::uint16_t, 4>& n) {
        return std::to_string(n[0]) + "," + std::to_string(n[1]) + "," + std::to_string(n[2]) +
               "," + std::to_string(n[3]);
    };
    char block[9];
    std::snprintf(block, sizeof block, "%04X%04X", v.language, v.codePage);
    rc << "1 VERSIONINFO\n"
       << " FILEVERSION " << version(v.fileVersion) << "\n"
       << " PRODUCTVERSION " << version(v.productVersion) << "\n"
       << " FILEFLAGSMASK 0x3F\n FILEFLAGS 0x0\n"
       << " FILEOS 0x" << std::hex << v.fileOs << "\n FILETYPE 0x" << v.fileType << std::dec
       << "\n FILESUBTYPE 0x0\n"
       << "BEGIN\n    BLOCK \"StringFileInfo\"\n    BEGIN\n        BLOCK \"" << block
       << "\"\n        BEGIN\n";
    for (const res::VersionString& s : v.strings) {
        rc << "            VALUE " << Quoted(s.key) << ", " << Quoted(s.value) << "\n";
    }
    rc << "        END\n    END\n    BLOCK \"VarFileInfo\"\n    BEGIN\n"
       << "        VALUE \"Translation\", 0x" << std::hex << v.language << ", " << std::dec
       << v.codePage << "\n    END\nEND\n";
    return rc.str();
}

std::string MakeApplicationManifest() {
    const auto& v = res::kVersionBlock.fileVersion;
    std::ostringstream xml;
    // Windows 7, 8, 8.1, and 10 and 11 (one id for both).
    const char* const supportedOs[] = {
        "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",
        "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",
        "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",
        "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",
    };
    xml << "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        << "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\">\n"
        << "  <assemblyIdentity type=\"win32\" name=\"TollabySoftware.Zephra\" version=\"" << v[0]
        << "." << v[1] << "." << v[2] << "." << v[3] << "\" processorArchitecture=\"amd64\"/>\n"
        << "  <description>Zephra</description>\n"
        // The dialogs in the system's visual style.
        << "  <dependency>\n    <dependentAssembly>\n"
        << "      <assemblyIdentity type=\"win32\" name=\"Microsoft.Windows.Common-Controls\" "
           "version=\"6.0.0.0\" processorArchitecture=\"*\" "
           "publicKeyToken=\"6595b64144ccf1df\" language=\"*\"/>\n"
        << "    </dependentAssembly>\n  </dependency>\n"
        // A tray applet needs no rights beyond its user's.
        << "  <trustInfo xmlns=\"urn:schemas-microsoft-com:asm.v3\">\n    <security>\n"
        << "      <requestedPrivileges>\n"
        << "        <requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>\n"
        << "      </requestedPrivileges>\n    </security>\n  </trustInfo>\n"
        << "  <compatibility xmlns=\"urn:schemas-microsoft-com:compatibility.v1\">\n"
        << "    <application>\n";
    for (const char* id : supportedOs) {
        xml << "      <supportedOS Id=\"" << id << "\"/>\n";
    }
    // Dialogs laid out for the monitor's DPI by the dialog manager, not stretched: per-monitor
    // v2 where Windows 10 knows it, system-aware before.
    xml << "    </application>\n  </compatibility>\n"
        << "  <application xmlns=\"urn:schemas-microsoft-com:asm.v3\">\n    <windowsSettings>\n"
        << "      <dpiAware xmlns=\"http://schemas.microsoft.com/SMI/2005/WindowsSettings\">"
           "true</dpiAware>\n"
        << "      <dpiAwareness xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">"
           "PerMonitorV2, System</dpiAwareness>\n"
        << "    </windowsSettings>\n  </application>\n"
        << "</assembly>\n";
    return xml.str();
}

std::string MakeQtResourceList() {
    std::ostringstream qrc;
    qrc << "<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n<qresource prefix=\"/\">\n";
    for (const res::IconGroupInfo& info : res::kIconGroups) {
        qrc << "    <file alias=\"icons/" << info.id << ".ico\">icons/" << info.id
            << ".ico</file>\n";
    }
    for (const res::BuiltInSound& sound : res::kBuiltInSounds) {
        qrc << "    <file alias=\"sounds/" << sound.resourceName << ".wav\">sounds/"
            << sound.resourceName << ".wav</file>\n";
    }
    qrc << "</qresource>\n</RCC>\n";
    return qrc.str();
}

}  // namespace zephra::resgen
