#include "ExecucaoConfronto.h"

#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <istream>
#include <vector>

#include "Caixas.h"
#include "Erro.h"
#include "FonteMariaDB.h"
#include "ModeloPeriodo.h"

namespace {

// A file read block by block, telling how many bytes were read, and ending early once asked to stop.
class LeituraComProgresso : public std::streambuf {
public:
    LeituraComProgresso(const std::filesystem::path& caminho, const std::atomic<bool>& parar,
                        std::function<void(std::int64_t lidos, std::int64_t total)> aviso)
        : parar_(parar), aviso_(std::move(aviso)), bloco_(1 << 16) {
        const std::string nome = caminho.filename().string();
        std::error_code ec;
        if (std::filesystem::is_directory(caminho, ec)) throw Erro(nome + ": é uma pasta, não um arquivo");
        if (!arquivo_.open(caminho, std::ios::in | std::ios::binary))
            throw Erro(nome + ": não foi possível abrir o arquivo (" + caminho.string() + ")");
        const auto tamanho = std::filesystem::file_size(caminho, ec);
        total_ = ec ? 0 : static_cast<std::int64_t>(tamanho);
    }

protected:
    int_type underflow() override {
        if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
        if (parar_) return traits_type::eof();
        const std::streamsize n = arquivo_.sgetn(bloco_.data(), static_cast<std::streamsize>(bloco_.size()));
        if (n <= 0) return traits_type::eof();
        lidos_ += n;
        aviso_(lidos_, total_);
        setg(bloco_.data(), bloco_.data(), bloco_.data() + n);
        return traits_type::to_int_type(*gptr());
    }

private:
    const std::atomic<bool>& parar_;
    std::function<void(std::int64_t, std::int64_t)> aviso_;
    std::filebuf arquivo_;
    std::vector<char> bloco_;
    std::int64_t lidos_ = 0, total_ = 0;
};

// Thrown from the confrontation's progress to stop it after a reduction.
struct Cancelamento {};

const char* const kEtapas[] = {"Lendo o arquivo", "Confrontando"};

}  // namespace

QString EscolherArquivoDaImpressora() {
    return EscolherArquivoParaAbrir(QString::fromUtf8("Arquivo da impressora"),
                                    QString::fromUtf8("Arquivo da impressora (*.txt *.TXT);;Todos os arquivos (*)"));
}

ExecucaoDoConfronto::ExecucaoDoConfronto(QObject* pai) : QObject(pai) {}

ExecucaoDoConfronto::~ExecucaoDoConfronto() {
    Cancelar();
    fio_.Esperar();
}

void ExecucaoDoConfronto::Iniciar(const DadosDeConexao& conexao, const QString& caminho, const FiltroEcf& filtro) {
    fio_.Esperar();
    cancelado_ = false;
    avisado_ = -1;
    rodando_ = true;
    ConfrontoDoArquivo c;
    c.caminho = caminho;
    c.filtro = filtro;
    fio_.Iniciar([this, conexao, c] { Trabalhar(conexao, c); });
}

void ExecucaoDoConfronto::Cancelar() { cancelado_ = true; }

void ExecucaoDoConfronto::Avisar(int etapa, std::int64_t feitos, std::int64_t total) {
    const int milesimos = total > 0 ? static_cast<int>(feitos * 1000 / total) : 0;
    const int marca = etapa * 1001 + milesimos;
    if (avisado_.exchange(marca) == marca) return;
    const int f = total > 0 ? milesimos : 0, t = total > 0 ? 1000 : 0;
    QMetaObject::invokeMethod(
        this, [this, etapa, f, t] { emit progresso(QString::fromUtf8(kEtapas[etapa]), f, t); }, Qt::QueuedConnection);
}

void ExecucaoDoConfronto::Trabalhar(DadosDeConexao conexao, ConfrontoDoArquivo c) {
    try {
        ArquivoEcf arquivo;
        {
            const std::filesystem::path caminho(c.caminho.toStdString());
            LeituraComProgresso leitura(caminho, cancelado_,
                                        [this](std::int64_t lidos, std::int64_t total) { Avisar(0, lidos, total); });
            std::istream entrada(&leitura);
            arquivo = LerArquivoEcf(entrada, caminho.filename().string(), c.filtro);
        }
        if (cancelado_) throw Cancelamento{};
        c.identificacao = arquivo.identificacao;
        for (const DiaEcf& d : arquivo.dias) {
            const QDate dia = ParaQDate(d.reducao.dataMovimento);
            if (!c.primeiro.isValid() || dia < c.primeiro) c.primeiro = dia;
            if (!c.ultimo.isValid() || dia > c.ultimo) c.ultimo = dia;
        }
        QMetaObject::invokeMethod(this, [this, c] { emit arquivoLido(c); }, Qt::QueuedConnection);
        FonteConectada f(conexao);
        const auto avanco = [this](int feitos, int total) {
            if (cancelado_) throw Cancelamento{};
            Avisar(1, feitos, total);
        };
        // On a second connection too, as the period: the server reads one reduction's documents
        // while another is compared.
        FonteConectada g(conexao);
        c.confronto = Confrontar({&f.fonte, &g.fonte}, arquivo, c.filtro, std::nullopt, avanco);
        if (cancelado_) throw Cancelamento{};
        QMetaObject::invokeMethod(this, [this, c = std::move(c)] { emit pronto(c); }, Qt::QueuedConnection);
    } catch (const Cancelamento&) {
    } catch (...) {
        // A read stopped by "Cancelar" may end in the middle of a line: that is no error of the file.
        if (!cancelado_)
            QMetaObject::invokeMethod(
                this, [this, texto = TextoDaExcecao(conexao)] { emit falhou(texto); }, Qt::QueuedConnection);
    }
    QMetaObject::invokeMethod(
        this,
        [this, parou = cancelado_.load()] {
            rodando_ = false;
            emit terminou(parou);
        },
        Qt::QueuedConnection);
}
