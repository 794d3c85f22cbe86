#pragma once

#include <fstream>
#include <string>

#include <QPushButton>
#include <QSignalSpy>
#include <QStringList>
#include <QTableView>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "BancoDeTeste.h"
#include "Caixas.h"
#include "JanelaConfronto.h"
#include "JanelaDeTeste.h"

// The demo's printers.
inline const char* const DR = "DR0911BR000000275349";
inline const char* const BE = "BE091310100011207412";

// The seeded faults of DR on 13/01: the lost surcharge and discount, the two unit prices too high.
extern const QStringList kItens13;

// Every row of a table as shown (after sorting), its cells joined by " | ".
QStringList Linhas(const QTableView* t);
QStringList Coluna(const QTableView* t, int coluna);
// Whether each row is shown as explaining a difference: bold on the highlight colour.
QList<bool> EmDestaque(const QTableView* t);

// The open dialog's answer for as long as it lives.
class ArquivoEscolhido {
public:
    explicit ArquivoEscolhido(const QString& caminho);
    ~ArquivoEscolhido();
    ArquivoEscolhido(const ArquivoEscolhido&) = delete;
    ArquivoEscolhido& operator=(const ArquivoEscolhido&) = delete;
    QStringList titulos;

private:
    EscolhaDeArquivoParaAbrir anterior_;
};

// The window "Confronto com o arquivo da impressora" over the demo's database, on the server's
// (JanelaComBanco) or the in-memory tables (JanelaEmMemoria); CarregarODemo loads it there.
template <class Base>
class ConfrontoDeTeste : public Base {
protected:
    void SetUp() override {
        Base::SetUp();
        ASSERT_TRUE(pasta.isValid());
        CarregarODemo();
        this->j.show();
    }
    virtual void CarregarODemo() = 0;

    // The demo printer's file, copied where the test reads it.
    QString Demo(const char* serie) {
        const QString caminho = pasta.filePath(QString("%1_201701.txt").arg(serie));
        const std::string texto = ArquivoDoProjeto(std::string("demo/") + serie + "_201701.txt");
        std::ofstream(caminho.toStdString(), std::ios::binary) << texto;
        return caminho;
    }

    JanelaConfronto* Abrir() {
        this->j.btnArquivo->click();
        auto* janela = this->j.template findChild<JanelaConfronto*>();
        EXPECT_NE(janela, nullptr);
        return janela;
    }

    // Chooses `caminho` with the window's button and waits for its read and confrontation.
    void Escolher(JanelaConfronto& janela, const QString& caminho) {
        ArquivoEscolhido escolha(caminho);
        QSignalSpy fim(&janela, &JanelaConfronto::confrontoTerminado);
        janela.btnArquivo->click();
        ASSERT_TRUE(fim.wait(60000));
        ASSERT_EQ(escolha.titulos,
                  QStringList{QString::fromUtf8(
                      "Arquivo da impressora | Arquivo da impressora (*.txt *.TXT);;Todos os arquivos (*)")});
    }

    QTemporaryDir pasta;
};
