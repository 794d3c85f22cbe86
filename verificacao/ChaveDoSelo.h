#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

// Why the key's file cannot be used: it is not a regular file, it is not of the key's size, it
// ended before its size.
enum class DefeitoDaChave { NaoComum, Tamanho, Curta };

// This installation's secret key, under which every record it writes carries an HMAC-SHA256 seal:
// 32 bytes from the system's random source in a file of mode 0600, made on first use beside the
// records' folder. The key never leaves its file: it is never shown, logged nor written in a record.
class ChaveDoSelo {
public:
    // The key of the installation whose records are in `pasta`, made when there is none yet.
    // Raises, naming the file, when it cannot be read or made; a damaged key is never replaced.
    static ChaveDoSelo DaInstalacao(const std::string& pasta);
    // The key, if the installation has one it can read; otherwise nothing, and `motivo` says why.
    static std::optional<ChaveDoSelo> Existente(const std::string& pasta, std::string& motivo);

    ChaveDoSelo(const ChaveDoSelo&) = default;
    ChaveDoSelo& operator=(const ChaveDoSelo&) = default;
    ~ChaveDoSelo();

    // A name of the key that tells two keys apart and tells nothing of either: 16 hex digits.
    const std::string& Id() const { return id_; }
    // The HMAC-SHA256 of `texto` under the key, in lowercase hex.
    std::string Selar(std::string_view texto) const;
    // Whether `selo` is the seal of `texto`, compared in constant time.
    bool Confere(std::string_view texto, std::string_view selo) const;

private:
    static constexpr std::size_t kBytes = 32;
    explicit ChaveDoSelo(const std::string& bytes);
    std::array<unsigned char, kBytes> Mac(std::string_view texto) const;

    std::array<unsigned char, kBytes> bytes_{};
    std::string id_;
};

// Where the key of the records in `pasta` is kept: beside that folder, in the user's data folder.
std::string ArquivoDaChave(const std::string& pasta);
