#include "ExecucaoConfronto.h"

#include <cerrno>
#include <exception>
#include <filesystem>
#include <functional>
#include <istream>
#include <system_error>
#include <utility>
#include <vector>

#include "ArquivoComum.h"
#include "Caixas.h"
#include "Erro.h"
#include "FonteMariaDB.h"
#include "ModeloPeriodo.h"

namespace {

// Set before a run starts, read by its worker.
AoLerUmBloco gAoLerUmBloco;

// A regular file read block by block, telling how many bytes were read, and ending early once
// asked to stop.
class LeituraComProgresso : public std::streambuf {
public:
    LeituraComProgresso(const std::filesystem::path& caminho, const std::atomic<bool>& parar,
                        std::function<void(std::int64_t lidos, std::int64_t total)> aviso)
        : arquivo_(AbrirArquivoComum(caminho, caminho.filename().string())), parar_(parar), aviso_(std::move(aviso)),
          bloco_(1 << 16), total_(arquivo_.Tamanho()) {}

protected:
    int_type underflow() override {
        if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
        if (parar_) return traits_type::eof();
        const std::ptrdiff_t n = arquivo_.Ler(bloco_.data(), bloco_.size());
        // The stream that reads it turns this into its bad state, which the reader names at its line.
        if (n < 0) throw std::system_error(errno, std::generic_category());
        if (n == 0) return traits_type::eof();
        lidos_ += n;
        aviso_(lidos_, total_);
        setg(bloco_.data(), bloco_.data(), bloco_.data() + n);
        return traits_type::to_int_type(*gptr());
    }

private:
    Descritor arquivo_;
    const std::atomic<bool>& parar_;
    std::function<void(std::int64_t, std::int64_t)> aviso_;
    std::vector<char> bloco_;
    std::int64_t lidos_ = 0, total_ = 0;
};

// Thrown from the confrontation's progress to stop it after a reduction.
struct Cancelamento {};

const char* const kEtapas[] = {"Lendo o arquivo", "Confrontando"};

}  // namespace

AoLerUmBloco TrocarAoLerUmBloco(AoLerUmBloco novo) { return std::exchange(gAoLerUmBloco, std::move(novo)); }

QString EscolherArquivoDaImpressora() {
    return EscolherArquivoParaAbrir(QString::fromUtf8("Arquivo da impressora"),
                                    QString::fromUtf8("Arquivo da impressora (*.txt *.TXT);;Todos os arquivos (*)"));
}

ExecucaoDoConfronto::ExecucaoDoConfronto(QObject* pai) : QObject(pai) {}

ExecucaoDoConfronto::~ExecucaoDoConfronto() {
    Cancelar();
    fio_.Esperar();
}

void ExecucaoDoConfronto::Iniciar(const DadosDeConexao& conexao, const QString& caminho, const FiltroEcf& filtro,
                                  std::size_t conexoes) {
    fio_.Esperar();
    cancelado_ = false;
    avisado_ = -1;
    rodando_ = true;
    ConfrontoDoArquivo c;
    c.caminho = caminho;
    c.filtro = filtro;
    fio_.Iniciar([this, conexao, c, conexoes] { Trabalhar(conexao, c, conexoes); });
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

void ExecucaoDoConfronto::Trabalhar(DadosDeConexao conexao, ConfrontoDoArquivo c, std::size_t conexoes) {
    try {
        ArquivoEcf arquivo;
        {
            const std::filesystem::path caminho(c.caminho.toStdString());
            LeituraComProgresso leitura(caminho, cancelado_, [this](std::int64_t lidos, std::int64_t total) {
                Avisar(0, lidos, total);
                if (gAoLerUmBloco) gAoLerUmBloco(lidos, total);
            });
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
        const auto avanco = [this](int feitos, int total) {
            if (cancelado_) throw Cancelamento{};
            Avisar(1, feitos, total);
        };
        // On several connections, as the period: the server reads some reductions' documents while
        // another is compared.
        const FontesConectadas fontes(conexao, conexoes);
        c.confronto = Confrontar(fontes.Todas(), arquivo, c.filtro, std::nullopt, avanco);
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
